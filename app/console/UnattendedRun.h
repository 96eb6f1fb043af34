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

// Runs the conversion the command line describes, printing the list lines, the outcome,
// the log's path and the run report's path to `out` and problems to `err`. Returns the
// exit code: 0 success, 1 failed or halted, 2 no installation or no source.
//
// -dryrun converts copies (DryRunCopies) instead: no service is stopped (the stop lines
// end in "未停止（试运行）"), no file of either installation changes, the images are loaded
// but not converted (the image line counts the images loaded), and the copies are removed
// at the end; exit codes as above, 1 also when the copies cannot be made.
// -restore=ARCHIVE restores a backup instead (RunRestore).
// -summary prints, after the outcome, the rows of each copying step (SummaryLines).
int RunUnattended(std::ostream& out, std::ostream& err, const UnattendedOptions& options = {});

}  // namespace app::console
