// The unattended mode: one conversion run without windows or questions, for installers
// and scripts. Needs a Qt core application object (its event loop is the window thread).
#pragma once

#include <filesystem>
#include <iosfwd>

namespace app::console {

struct UnattendedOptions {
    // The log is written beside this file; empty: beside the running program.
    std::filesystem::path logBeside;
    // The run's timer period; 500 ms in a real run.
    int tickMs = 500;
};

// Runs the conversion the command line describes, printing the list lines, the outcome and
// the log's path to `out` and problems to `err`. Returns the exit code: 0 success,
// 1 failed or halted, 2 no installation or no source.
int RunUnattended(std::ostream& out, std::ostream& err, const UnattendedOptions& options = {});

}  // namespace app::console
