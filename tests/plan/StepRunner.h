// Runs a plan's steps the way the conversion run does: each once, in order, a failure
// ending only its own step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plan/vxDatabaseProc.h"

namespace plantest {

struct StepResult {
    bool ok = false;
    std::uint32_t count = 0;
    std::string error;  // the exception's text when the step failed
};

std::vector<StepResult> RunSteps(const plan::vxDatabaseProc& plan);

}  // namespace plantest
