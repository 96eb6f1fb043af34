/*
 * Runs a program as a child process through posix_spawn, with its standard output sent into a pipe
 * and read into a string until the child closes it, then waits for the child and records its exit
 * status. It also reads the peak resident memory of the calling process from getrusage.
 */
#include "bench/Process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

namespace bench {

ChildOutput RunProgram(const std::string& program, const std::vector<std::string>& args) {
    ChildOutput result;
    int fds[2];
    // Without a pipe nothing is started and exitCode keeps its default of -1.
    if (pipe(fds) != 0) return result;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // Flushes every stdio stream first, so that what this process has printed so far is written
    // out before the child's standard error output.
    std::fflush(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so the child is left as the only writer and read returns 0
    // once the child closes its standard output.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return result;
    }

    char buffer[4096];
    // Reads until end of file and retries reads interrupted by a signal; any other read error
    // stops reading and keeps what was read.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.out.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Retries the wait when a signal interrupts it, so the child is reaped before its status is
    // read.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal leaves exitCode at -1, which the caller treats as a failure.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace bench
