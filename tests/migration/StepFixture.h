// An old and a new database in a temporary folder, the run log captured, and the write
// batching switch set from the test parameter: every step test runs once batched and once
// row by row, since both must give the same results.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "migration/IDBMigration.h"
#include "sqlite/CppSQLite3Exception.h"
#include "tests/migration/LogCapture.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"

namespace migrationtest {

using testsupport::Rows;

class StepTest : public testing::TestWithParam<bool> {
protected:
    StepTest() { migration::IDBMigration::SetWriteBatching(GetParam()); }
    ~StepTest() override { migration::IDBMigration::SetWriteBatching(true); }

    migration::TextPair Paths() const { return {oldDb.path(), newDb.path()}; }

    testsupport::TempDir dir;
    testsupport::DbBuilder oldDb{dir / "old/data/game15.db"};
    testsupport::DbBuilder newDb{dir / "new/config/vxservice.db"};
    LogCapture log;
};

inline std::string BatchingName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Batched" : "RowByRow";
}

#define MIGRATION_STEP_TEST_SUITE(suite) \
    INSTANTIATE_TEST_SUITE_P(WriteModes, suite, testing::Bool(), migrationtest::BatchingName)

// Runs `f` and returns the message of the CppSQLite3Exception it raised; fails the test
// when it raised none.
template <typename F>
std::string SqliteErrorOf(F f) {
    try {
        f();
    } catch (const sqlite::CppSQLite3Exception& e) {
        return e.message();
    }
    ADD_FAILURE() << "no CppSQLite3Exception";
    return {};
}

// The same for a standard exception's what().
template <typename F>
std::string ErrorOf(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    ADD_FAILURE() << "no std::exception";
    return {};
}

}  // namespace migrationtest
