// The verify mode (-verify): after a conversion, compares the old installation with the
// 2018 installation, step by step, and changes nothing. No service is stopped, every
// database is read through a read-only connection, and the installation's run lock is held
// as a reader, so that no conversion or restore runs meanwhile.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace app::console {

struct VerifyOptions {
    // The log is written beside this file; empty: beside the running program.
    std::filesystem::path logBeside;
};

// Prints one line per step that copies rows (expected, found, missing, different) and the
// first missing or different keys, then the verdict. Returns 0 when everything is there,
// 1 when something is missing or different, 2 when the check cannot run (no source, no
// installation, another run holding the installation, a copy or plan that fails).
int RunVerify(std::ostream& out, std::ostream& err, const VerifyOptions& options = {});

}  // namespace app::console
