#include "tests/plan/PlanFixture.h"

#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/PathText.h"

namespace plantest {

Rows Query(const std::filesystem::path& db, const std::string& sql) {
    Rows rows;
    try {
        sqlite::CppSQLite3DB connection;
        connection.open(text::PathToUtf8(db).c_str());
        for (auto q = connection.query(sql.c_str()); !q.atEnd(); q.next()) {
            std::vector<std::string> row;
            for (int i = 0; i < q.columnCount(); ++i) row.push_back(q.text(i) ? q.text(i) : "NULL");
            rows.push_back(row);
        }
    } catch (const sqlite::CppSQLite3Exception& e) {
        ADD_FAILURE() << e.message() << " in " << sql;
    }
    return rows;
}

void Exec(const std::filesystem::path& db, const std::string& sql) {
    try {
        sqlite::CppSQLite3DB connection;
        connection.open(text::PathToUtf8(db).c_str());
        connection.exec(sql.c_str());
    } catch (const sqlite::CppSQLite3Exception& e) {
        ADD_FAILURE() << e.message() << " in " << sql;
    }
}

PlanFixture::PlanFixture()
    : oldProduct(dir / "old"), oldData(oldProduct / "data"), server(dir / "srv"), newData(server / "config") {
    std::filesystem::create_directories(oldData);
    std::filesystem::create_directories(newData);
    Exec(OldDb("game15.db"), "CREATE TABLE tOption(name TEXT PRIMARY KEY, value TEXT);");
    for (const char* name : {"ksafe.db", "vxdiskless.db", "vxgamemgr.db", "vxpudisk.db", "vxservice.db"})
        Exec(NewDb(name), "CREATE TABLE tOption(name TEXT PRIMARY KEY, value TEXT);");
}

void PlanFixture::OpenPlan() {
    ASSERT_TRUE(plan.Open(text::PathToWide(oldData / "game15.db"), text::PathToWide(server)));
}

}  // namespace plantest
