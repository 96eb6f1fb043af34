// The run log: one file per run beside the executable, "{stem}-{timestamp}.log".
//
// SetupRunLog makes a file logger the process-wide default; CloseRunLog ends the file and
// routes later messages to a discarding logger, safely while other threads still log.
// Log through the functions of log/Log.h, never through a logger object of your own.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace app {

// Level from "-log=" (trace, debug, else info); file beside the running executable.
void SetupRunLog();
// The same with the log placed beside `executable` (the program itself, or a test's stand-in).
void SetupRunLog(const std::filesystem::path& executable);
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
