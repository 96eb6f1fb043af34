#include <gtest/gtest.h>

#include <string>

#include "tests/plan/PlanFixture.h"

namespace {

using plantest::Rows;

class ServerCaches : public plantest::PlanFixture {
protected:
    void SetUp() override {
        game15.Exec(
            "CREATE TABLE tServer(server TEXT PRIMARY KEY, main INTEGER);"
            "INSERT INTO tServer VALUES('MAIN', 1), ('SECOND', 0);"
            "CREATE TABLE tCache(id INTEGER PRIMARY KEY, server TEXT, disktype INTEGER, size REAL, data BLOB,"
            " \"we\"\"ird\" TEXT);");
        vxservice.Exec(
            "CREATE TABLE tCache(id INTEGER PRIMARY KEY, server TEXT, disktype INTEGER, size REAL, data BLOB,"
            " \"we\"\"ird\" TEXT, policy INTEGER DEFAULT 0);"
            "CREATE TABLE tServerDiskMng(id INTEGER PRIMARY KEY, type INTEGER, cacheid INTEGER);");
        OpenPlan();
    }
};

TEST_F(ServerCaches, RenumbersTheMainServersCachesByDiskType) {
    game15.Exec(
        "INSERT INTO tCache VALUES(7, 'MAIN', 3, 1.25, x'0100FF', 'q\"uote'), (8, 'MAIN', 4, NULL, NULL, NULL),"
        " (9, 'MAIN', 1, 2, x'', 'a'), (10, 'MAIN', 2, 3, NULL, NULL), (11, 'MAIN', NULL, 4, NULL, NULL),"
        " (12, 'SECOND', 1, 5, NULL, NULL);");
    EXPECT_EQ(plan.MigrateServerCache(), 5u);
    EXPECT_EQ(vxservice.Select("SELECT id, server, disktype, size, data, \"we\"\"ird\", policy FROM tCache"
                               " ORDER BY id"),
              (Rows{"1|MAIN|3|1.25|x'0100ff'|q\"uote|0",  // disk type 3: id 7 becomes 1, the blob stays whole
                    "2|MAIN|1|2.0|x''|a|0",               // disk type 1: 2
                    "3|MAIN|2|3.0|NULL|NULL|0",           // disk type 2: 3
                    "8|MAIN|4|NULL|NULL|NULL|0",          // any other disk type keeps its id
                    "11|MAIN|NULL|4.0|NULL|NULL|0"}));
}

TEST_F(ServerCaches, NoCacheOfTheMainServerWritesNothing) {
    game15.Exec("INSERT INTO tCache VALUES(12, 'SECOND', 1, 5, NULL, NULL);");
    EXPECT_EQ(plan.MigrateServerCache(), 0u);
    EXPECT_EQ(vxservice.Select("SELECT id FROM tCache"), Rows{});
}

TEST_F(ServerCaches, RelinksTheDisksThatUseACache) {
    vxservice.Exec(
        "INSERT INTO tServerDiskMng VALUES(1, 3, 7), (2, 3, 0), (3, 1, 9), (4, 2, 10), (5, 4, 8), (6, 0, 0);");
    // No cache of the main server in the old data: every disk keeps the rule of its type.
    // One statement relinks them all, and its count is the count of disks relinked.
    EXPECT_EQ(plan.RelinkDiskCaches(), 3u);
    EXPECT_EQ(vxservice.Select("SELECT id, cacheid FROM tServerDiskMng ORDER BY id"),
              (Rows{"1|1", "2|0", "3|2", "4|3", "5|8", "6|0"}));
}

// Every main-server cache lands as its own row: kept ids that collide move to the next
// free id, a second cache of a disk type keeps its own id, and each disk points at the new
// id of the cache it used, whatever its own type.
TEST_F(ServerCaches, CollidingIdsAllLandAndDisksFollowTheirCache) {
    struct Case {
        const char* label;
        const char* caches;    // (id, disktype) of the main server
        const char* disks;     // (id, type, cacheid) as step 16 copied them
        Rows newCaches;        // id|disktype
        Rows newDisks;         // id|cacheid
    } cases[] = {
        {"a kept id on a renumbered one", "(1, 1), (2, 4)", "(1, 1, 1), (2, 4, 2), (3, 4, 0)",
         {"2|1", "3|4"}, {"1|2", "2|3", "3|0"}},
        {"nothing collides", "(7, 3), (9, 4)", "(1, 3, 7), (2, 4, 9)", {"1|3", "9|4"}, {"1|1", "2|9"}},
        {"two caches of one type", "(1, 1), (2, 3), (3, 4), (5, 1)",
         "(1, 1, 5), (2, 1, 1), (3, 4, 3), (4, 3, 2)", {"1|3", "2|1", "3|4", "5|1"},
         {"1|5", "2|2", "3|3", "4|1"}},
        {"a moved id on a kept one", "(1, 1), (2, 4), (3, 5)", "(1, 5, 3), (2, 4, 2), (3, 0, 1)",
         {"2|1", "3|5", "4|4"}, {"1|3", "2|4", "3|2"}},
        {"a disk whose cache is not carried over", "(1, 2)", "(1, 1, 99), (2, 4, 98), (3, 2, 1)",
         {"3|2"}, {"1|2", "2|98", "3|3"}},
    };
    for (const Case& c : cases) {
        game15.Exec(std::string("DELETE FROM tCache; INSERT INTO tCache(id, server, disktype) SELECT column1, 'MAIN',"
                                " column2 FROM (VALUES ") + c.caches + ");"
                    "INSERT INTO tCache(id, server, disktype) VALUES(50, 'SECOND', 1);");
        vxservice.Exec(std::string("DELETE FROM tCache; DELETE FROM tServerDiskMng;"
                                   "INSERT INTO tServerDiskMng VALUES ") + c.disks + ";");
        EXPECT_EQ(plan.MigrateServerCache(), c.newCaches.size()) << c.label;
        // A second conversion writes the same rows again.
        EXPECT_EQ(plan.MigrateServerCache(), c.newCaches.size()) << c.label;
        EXPECT_EQ(vxservice.Select("SELECT id, disktype FROM tCache ORDER BY id"), c.newCaches) << c.label;
        plan.RelinkDiskCaches();
        EXPECT_EQ(vxservice.Select("SELECT id, cacheid FROM tServerDiskMng ORDER BY id"), c.newDisks) << c.label;
    }
}

}  // namespace
