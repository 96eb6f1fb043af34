// The look at every database before a run: sound files pass, files SQLite cannot read are
// named with SQLite's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/progress/DatabaseCheck.h"
#include "datapaths/GameDBPath.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::DbBuilder;

// DatabaseProblem returns an empty string for a sound file and otherwise SQLite's message; each
// case checks only a part of that message.
TEST(DatabaseCheck, NamesTheProblem) {
    testsupport::TempDir dir;
    DbBuilder sound(dir / "sound.db");
    // 2000 rows of 100 random bytes plus an index give a file of many pages, so a copy cut to a
    // third and a copy with its last pages overwritten both keep a readable header.
    sound.Exec("CREATE TABLE t(a, b); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
               "INSERT INTO t SELECT i, randomblob(100) FROM n; CREATE INDEX tb ON t(b);");
    const std::string bytes = testsupport::ReadFile(sound.file());
    // SQLite reads a zero-length file as an empty database, so empty.db counts as sound.
    testsupport::WriteFile(dir / "empty.db", "");
    // 4096 bytes of 'x' fail SQLite's header check.
    testsupport::WriteFile(dir / "text.db", std::string(4096, 'x'));
    testsupport::WriteFile(dir / "cut.db", bytes.substr(0, bytes.size() / 3));
    // A page of the index overwritten: the header and the schema still read.
    std::string damaged = bytes;
    // Overwrites everything from 4096 bytes before the end up to 100 bytes before the end with one
    // fixed byte.
    for (size_t i = damaged.size() - 4096; i < damaged.size() - 100; ++i) damaged[i] = '\x5A';
    testsupport::WriteFile(dir / "damaged.db", damaged);

    struct Case {
        const char* file;
        const char* problem;  // "" = sound
    } cases[] = {
        {"sound.db", ""},
        {"empty.db", ""},
        {"text.db", "UNKNOWN_ERROR[26]: file is not a database"},
        {"cut.db", "database disk image is malformed"},
        {"damaged.db", "Page"},
        {"missing.db", "SQLITE_CANTOPEN[14]: unable to open database file"},
    };
    for (const Case& c : cases) {
        const std::string problem = app::progress::DatabaseProblem(dir / c.file);
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.file;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.file << ": " << problem;
    }
    // Checking a missing file must report it, not create it.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db")) << "the check created a database";
}

}  // namespace

namespace {

// Only the old game15.db and the 2018 databases the plan writes stop a run; a damaged
// extrapp.db, old icon15.db or old ksafe.db is left to the steps that use it.
TEST(DatabaseCheck, OnlyTheDatabasesTheRunNeedsStopIt) {
    testsupport::TempDir dir;
    const std::filesystem::path oldData = dir / "old" / "config";
    const std::filesystem::path newData = dir / "srv" / "config";
    // Every database either side can hold is created sound; each case then corrupts just one of
    // them.
    for (const char* name : {"game15.db", "icon15.db", "ksafe.db"})
        DbBuilder(oldData / name).Exec("CREATE TABLE t(a);");
    for (const char* name : {"ksafe.db", "vxdiskless.db", "vxgamemgr.db", "vxpudisk.db", "vxservice.db", "extrapp.db"})
        DbBuilder(newData / name).Exec("CREATE TABLE t(a);");

    struct Case {
        bool oldSide;
        const char* file;
        bool stops;
    } cases[] = {
        {true, "game15.db", true},     {true, "icon15.db", false},     {true, "ksafe.db", false},
        {false, "ksafe.db", true},     {false, "vxdiskless.db", true}, {false, "vxgamemgr.db", true},
        {false, "vxpudisk.db", true},  {false, "vxservice.db", true},  {false, "extrapp.db", false},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = (c.oldSide ? oldData : newData) / c.file;
        const std::string sound = testsupport::ReadFile(file);
        // The chosen file gets 4096 bytes of 'x', and its original bytes come back at the end of
        // the case, so the cases do not affect each other.
        testsupport::WriteFile(file, std::string(4096, 'x'));
        // The old location is given the game15.db file itself, the new one the folder above
        // config.
        datapaths::Game15DBPath oldLocation(oldData / "game15.db");
        datapaths::Game18DBPath newLocation(dir / "srv");
        ASSERT_TRUE(oldLocation.IsValid() && newLocation.IsValid());
        // Each side fails only when its own needed file is the corrupt one: a bad new-side
        // ksafe.db fails the new side, while a bad old-side ksafe.db fails neither.
        EXPECT_EQ(app::progress::DatabasesReadable(oldLocation, app::progress::NeededOldDatabases()),
                  !(c.oldSide && c.stops))
            << c.file;
        EXPECT_EQ(app::progress::DatabasesReadable(newLocation, app::progress::NeededNewDatabases()),
                  !(!c.oldSide && c.stops))
            << c.file;
        testsupport::WriteFile(file, sound);
    }
}

}  // namespace
