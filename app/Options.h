// The program's command-line options, checked as a whole before anything runs.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct CommandLineCheck {
    bool help = false;        // --help, -h, -? or /? was given
    // A mode without windows (-unattended, -dryrun, -restore=): a script wants a typo refused.
    // Otherwise the wizard starts and ignores what it does not know (Qt's own options, an
    // installer's extra switches).
    bool strict = false;
    std::wstring unknown;     // the first argument that is no option of the program; empty when all are
    std::vector<std::wstring> unknownArguments;  // every such argument, in order
};

// Checks the stored arguments (app::SetCommandLineArguments) against the options.
CommandLineCheck CheckCommandLine();

// Whether start-up ends before anything runs, and with which exit code: help prints the usage
// on `out` (0); an unknown argument in a strict mode prints it and the usage on `err` (2).
std::optional<int> EndsBeforeTheRun(const CommandLineCheck& check, std::ostream& out, std::ostream& err);

// Logs, at info, each argument of the stored command line that is no option of the program;
// the wizard calls it once its run log is set up.
void LogIgnoredArguments();

// True when a flag such as "-unattended" was given (trimmed, compared ignoring case).
bool HasCommandLineFlag(std::wstring_view flag);

// The usage text, UTF-8, ending in a line break.
std::string UsageText();

}  // namespace app
