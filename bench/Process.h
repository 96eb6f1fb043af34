// The two operating-system calls the stage benchmark needs: running itself again as a child
// with its output captured, and the peak resident memory of the calling process.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildOutput {
    int exitCode = -1;  // -1 when the child could not be started or did not exit normally
    std::string out;    // everything the child wrote to standard output
};

// Runs `program` with `args` (no shell involved), waits for it and returns its standard
// output; its standard error goes to ours.
ChildOutput RunProgram(const std::string& program, const std::vector<std::string>& args);

// The peak resident set size of this process so far, in KiB (getrusage ru_maxrss).
long PeakResidentKb();

}  // namespace bench
