// A small old installation and a 2018 server folder in a temporary folder, with a plan
// opened on them. Tables are created by each test, just those it needs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plan/vxDatabaseProc.h"
#include "tests/support/TempDir.h"

namespace plantest {

using Rows = std::vector<std::vector<std::string>>;

// Every row of `sql` on the database `db`, each value as text, NULL as "NULL".
Rows Query(const std::filesystem::path& db, const std::string& sql);
// Runs `sql` on the database `db`, creating the file when missing.
void Exec(const std::filesystem::path& db, const std::string& sql);

class PlanFixture : public testing::Test {
protected:
    PlanFixture();

    // Opens the plan on the two folders; the test fails when Open does.
    void OpenPlan();

    std::filesystem::path OldDb(const std::string& name) const { return oldData / name; }
    std::filesystem::path NewDb(const std::string& name) const { return newData / name; }

    testsupport::TempDir dir;
    std::filesystem::path oldProduct;  // holds the old data folder
    std::filesystem::path oldData;     // holds game15.db
    std::filesystem::path server;      // the 2018 server program's folder
    std::filesystem::path newData;     // server/config
    plan::vxDatabaseProc plan;
};

}  // namespace plantest
