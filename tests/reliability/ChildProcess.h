// Runs a piece of a test in a forked child, so that the child can give up rights or take
// on limits that the test process must keep: file-system capabilities (the tests run as
// root, whose CAP_DAC_OVERRIDE would make every read-only file writable) and the largest
// file size it may write (a full disk without filling one).
#pragma once

#include <functional>
#include <string>

namespace reliability {

struct ChildResult {
    int exitCode = -1;   // the body's result; -1 when the child died from a signal
    int signal = 0;      // the signal that ended the child, if any
    std::string report;  // what the body wrote to its report
};

// Forks; the child runs `body` with a report string of its own, sends the report back
// through a pipe (which no file-size limit touches) and exits with the body's result.
ChildResult RunInChild(const std::function<int(std::string& report)>& body);

// In the child: drops CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER from the
// effective and permitted sets, so that file permissions apply even to root. False when
// the system refused.
bool DropFileOverrides();

// In the child: limits every file it writes to `bytes` (RLIMIT_FSIZE) and ignores SIGXFSZ,
// so that a write past the limit fails with EFBIG as a full disk fails with ENOSPC.
bool LimitFileSize(long bytes);

}  // namespace reliability
