// The run log: one file per run, "{stem}-{timestamp}.log", with the run report beside it.
//
// Where it goes: the folder "-logdir=" names, when given; else beside the executable, when
// that folder is not a system folder (a build folder, a product folder under /opt); else,
// for a program installed under /usr (or another system folder), /var/log/ferrovane,
// created with mode 0750 since a run log names the netbar's data. A folder that cannot be
// written is reported on standard error and the next one tried; when none can, the run
// goes on without a log file.
//
// SetupRunLog makes a file logger the process-wide default; CloseRunLog ends the file and
// routes later messages to a discarding logger, safely while other threads still log.
// Log through the functions of log/Log.h, never through a logger object of your own.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Level from "-log=" (trace, debug, else info); folder by the rule above for the running
// executable.
void SetupRunLog();
// The same for `executable` (the program itself, or a test's stand-in).
void SetupRunLog(const std::filesystem::path& executable);

// The folders the log may go to for `executable` and the "-logdir=" value `logDir` (may be
// empty), in the order they are tried.
std::vector<std::filesystem::path> RunLogFolders(const std::filesystem::path& executable,
                                                 const std::filesystem::path& logDir);
// The folder an installed program logs to.
inline constexpr const char* kSystemLogFolder = "/var/log/ferrovane";
// Also writes the run's warnings and errors to `out`, one "ferrovane: <level>: <text>" line
// each, until the log is closed or set up again: the unattended mode's console shows the
// problems, not only the log. Call before the run starts its threads; `out` must outlive it.
void MirrorRunLogTo(std::ostream& out);
// Writes "} logging end;", closes the file and discards everything logged afterwards.
void CloseRunLog();
// Drops every logger; the last step of start-up.
void ShutdownRunLog();

// The full path of this run's log file (empty before SetupRunLog).
std::wstring LogFilePath();
// False when the file could not be opened and the run goes on without a file log.
bool RunLogHasFile();

}  // namespace app
