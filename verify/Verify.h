// Checks, after a conversion, that what the plan copies from the old installation is in the
// 2018 installation, unchanged. Nothing of either installation changes.
//
// The expected rows are not worked out a second time: the plan itself runs, on a scratch
// copy (old data copied; the 2018 databases snapshotted through read-only connections, the
// tables the copying steps write emptied), and every row a copying step writes there is a
// row the installation must hold under the same key of the target table, with the same
// values once every later step has run. Files that a step writes into a folder (the game
// icons, the copied shortcut icons) are compared byte for byte the same way. Rows of the
// installation that the plan does not write are no concern.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/DriveMap.h"

namespace verify {

// A key that is missing (columns empty) or whose row differs in `columns`.
struct Mismatch {
    std::string key;  // "column=value,..." or, for a file, its path under the folder
    std::vector<std::string> columns;
};

// One target table (or folder) of one step.
struct StepCheck {
    int number = 0;     // place of the step in the plan, from 1
    std::string step;   // the step's name (UTF-8)
    std::string table;  // table name, or the folder for files
    std::uint64_t expected = 0;
    std::uint64_t found = 0;
    std::uint64_t missing = 0;
    std::uint64_t different = 0;
    std::vector<Mismatch> firstMismatches;  // at most kShownMismatches
    std::string error;  // the step failed while the expectation was worked out (its rows before stay)

    bool AllThere() const { return missing == 0 && different == 0; }
};

constexpr std::size_t kShownMismatches = 5;

struct Result {
    std::vector<StepCheck> checks;
    bool AllThere() const;
};

// Compares the old installation at `source` (game15.db or its folder) with the 2018
// installation whose server folder (or config folder) is `installFolder`. Raises
// std::runtime_error when it cannot run: a location that is not valid, a copy that
// cannot be made, a plan that does not build.
Result Verify(const std::filesystem::path& source, const std::filesystem::path& installFolder,
              const platform::DriveMap& drives);

// The line of one check: "<n> <step> <table>: expected E, found F, missing M, different D",
// then one indented line per shown mismatch.
std::vector<std::string> FormatCheck(const StepCheck& check);

}  // namespace verify
