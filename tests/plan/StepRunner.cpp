/*
 * Runs every step of a plan once, in order, and records each step's count or its failure text. A
 * throw ends only that step.
 */
#include "tests/plan/StepRunner.h"

#include <exception>

#include "migration/IDBMigration.h"
#include "sqlite/CppSQLite3Exception.h"

namespace plantest {

std::vector<StepResult> RunSteps(const plan::vxDatabaseProc& plan) {
    std::vector<StepResult> results;
    for (const auto& step : plan.steps()) {
        StepResult result;
        try {
            result.count = step->Migrate();
            // This is set only after Migrate returns, so a failed step keeps ok false and count 0.
            result.ok = true;
        } catch (const std::exception& e) {
            result.error = e.what();
        } catch (const sqlite::CppSQLite3Exception& e) {
            result.error = e.message();
        } catch (...) {
            result.error = "unknown error";
        }
        results.push_back(result);
    }
    return results;
}

}  // namespace plantest
