#include <gtest/gtest.h>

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
    // The count is that of the last statement of the text, the one for disk type 3.
    EXPECT_EQ(plan.RelinkDiskCaches(), 1u);
    EXPECT_EQ(vxservice.Select("SELECT id, cacheid FROM tServerDiskMng ORDER BY id"),
              (Rows{"1|1", "2|0", "3|2", "4|3", "5|8", "6|0"}));
}

}  // namespace
