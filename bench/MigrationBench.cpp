// Table and option copies of a few thousand rows, with the target writes batched in one
// transaction (argument 1) or committed row by row (argument 0).
#include <benchmark/benchmark.h>

#include <string>

#include "migration/DBMigrOption.h"
#include "migration/DBMigrTable.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"

namespace {

// Rows per table; also the items counted for each iteration.
constexpr int kRows = 2000;

void FillGameList(testsupport::DbBuilder& db) {
    db.Exec("CREATE TABLE tGameList(gid INTEGER, name TEXT, gsvrpath TEXT, svrver INTEGER, grungame TEXT, "
            "grungame2 TEXT, size REAL, icon BLOB, idcdelete INTEGER);");
    // All inserts go in one statement string inside one transaction, so filling takes a single
    // Exec.
    std::string sql = "BEGIN;";
    for (int i = 1; i <= kRows; ++i) {
        // Every third row leaves grungame empty, so the column lists change from row to row.
        sql += "INSERT INTO tGameList VALUES(" + std::to_string(i) + ",'game " + std::to_string(i) +
               "','D:\\games\\" + std::to_string(i) + "'," + std::to_string(i * 7) + "," +
               (i % 3 == 0 ? std::string("NULL") : "'run.exe'") + ",'run2.exe'," + std::to_string(i) +
               ".5,x'0102',0);";
    }
    db.Exec(sql + "COMMIT;");
}

void BM_TableCopy(benchmark::State& state) {
    // The benchmark's argument turns batching of target writes off (0) or on (1); the global
    // setting is set back to on after the loop.
    migration::IDBMigration::SetWriteBatching(state.range(0) != 0);
    testsupport::TempDir dir;
    testsupport::DbBuilder oldDb(dir / "old/data/game15.db");
    testsupport::DbBuilder newDb(dir / "new/config/vxgamemgr.db");
    FillGameList(oldDb);
    newDb.Exec("CREATE TABLE tGameList(gid INTEGER PRIMARY KEY, name TEXT, downpath TEXT, downver INTEGER, "
               "grungame TEXT, size REAL, icon BLOB);");
    // Copies the old table into the target, renaming gsvrpath to downpath and svrver to downver,
    // and takes only rows matching "idcdelete=0", which every filled row does.
    migration::DBMigrTable step("games", {oldDb.path(), newDb.path()}, {"tGameList", "tGameList"},
                                migration::FieldMap{{"gsvrpath", "downpath"}, {"svrver", "downver"}},
                                "idcdelete=0", migration::FieldMap{{"grungame", "grungame2"}});
    for (auto _ : state) {
        // Emptying the target is kept out of the timing; each timed Migrate then writes into an
        // empty table, so the primary keys gid never collide.
        state.PauseTiming();
        newDb.Exec("DELETE FROM tGameList;");
        state.ResumeTiming();
        benchmark::DoNotOptimize(step.Migrate());
    }
    // Reports the rate in rows, kRows for each timed copy.
    state.SetItemsProcessed(state.iterations() * kRows);
    migration::IDBMigration::SetWriteBatching(true);
}
// Runs the copy once unbatched and once batched, reported in milliseconds.
BENCHMARK(BM_TableCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OptionCopy(benchmark::State& state) {
    migration::IDBMigration::SetWriteBatching(state.range(0) != 0);
    testsupport::TempDir dir;
    testsupport::DbBuilder oldDb(dir / "old/data/game15.db");
    testsupport::DbBuilder newDb(dir / "new/config/vxservice.db");
    std::string sql = "CREATE TABLE tOption(name TEXT, value TEXT); BEGIN;";
    for (int i = 0; i < kRows; ++i)
        sql += "INSERT INTO tOption VALUES('key" + std::to_string(i) + "','value " + std::to_string(i) + "');";
    oldDb.Exec(sql + "COMMIT;");
    newDb.Exec("CREATE TABLE tOption(name TEXT PRIMARY KEY, value TEXT);");
    migration::DBMigrOption step("options", {oldDb.path(), newDb.path()}, {});
    for (auto _ : state) {
        // As above, the untimed delete gives each copy an empty table, so no name clashes with the
        // primary key.
        state.PauseTiming();
        newDb.Exec("DELETE FROM tOption;");
        state.ResumeTiming();
        benchmark::DoNotOptimize(step.Migrate());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    migration::IDBMigration::SetWriteBatching(true);
}
BENCHMARK(BM_OptionCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
