/*
 * Runs a callable in a forked child and returns its exit code, killing signal and a text report
 * sent back through a pipe. The parent drains the pipe to end-of-file before reaping, so a long
 * report cannot stall the child. The two helpers change only the calling process, so they belong
 * inside the body.
 */
#include "tests/reliability/ChildProcess.h"

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

namespace reliability {

ChildResult RunInChild(const std::function<int(std::string& report)>& body) {
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0) return result;
    // Flushing first keeps buffered output from being written once by each process after the fork.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        close(fds[0]);
        std::string report;
        // A body that throws exits with 99.
        int code = 99;
        try {
            code = body(report);
        } catch (const std::exception& e) {
            report += std::string("child raised: ") + e.what();
        } catch (...) {
            report += "child raised an unknown exception";
        }
        for (size_t done = 0; done < report.size();) {
            ssize_t n = write(fds[1], report.data() + done, report.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
        std::fflush(nullptr);
        _exit(code);
    }
    // Closing this write end lets read return 0 once the child closes its own.
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.report.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

bool DropFileOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (syscall(SYS_capget, &header, caps) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // Version 3 spreads bits over two 32-bit words: capability 40 would clear bit 8 of
        // caps[1].
        caps[cap / 32].effective &= ~(1u << (cap % 32));
        caps[cap / 32].permitted &= ~(1u << (cap % 32));
        caps[cap / 32].inheritable &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, caps) == 0;
}

bool LimitFileSize(long bytes) {
    // Without this the kernel kills the writer with SIGXFSZ instead of failing the write.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are equal, so the child cannot raise its own limit again.
    rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace reliability
