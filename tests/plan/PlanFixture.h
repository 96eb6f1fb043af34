// A small old installation and a 2018 server folder in a temporary folder, with a plan
// opened on them. Every database starts with an empty tOption; each test creates the other
// tables it needs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "plan/vxDatabaseProc.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"

namespace plantest {

using testsupport::Rows;

class PlanFixture : public testing::Test {
protected:
    PlanFixture();

    // Opens the plan on the two folders; the test fails when Open does.
    void OpenPlan();

    testsupport::TempDir dir;
    std::filesystem::path oldProduct;  // holds the old data folder
    std::filesystem::path oldData;     // holds game15.db
    std::filesystem::path server;      // the 2018 server program's folder
    std::filesystem::path newData;     // server/config
    testsupport::DbBuilder game15;
    testsupport::DbBuilder vxservice;
    testsupport::DbBuilder vxdiskless;
    testsupport::DbBuilder vxgamemgr;
    testsupport::DbBuilder vxpudisk;
    testsupport::DbBuilder newSecurity;
    plan::vxDatabaseProc plan;
};

}  // namespace plantest
