// The program's command-line options, checked as a whole before anything runs.
#pragma once

#include <string>
#include <string_view>

namespace app {

struct CommandLineCheck {
    bool help = false;        // --help, -h, -? or /? was given
    std::wstring unknown;     // the first argument that is no option of the program; empty when all are
};

// Checks the stored arguments (app::SetCommandLineArguments) against the options.
CommandLineCheck CheckCommandLine();

// True when a flag such as "-unattended" was given (trimmed, compared ignoring case).
bool HasCommandLineFlag(std::wstring_view flag);

// The usage text, UTF-8, ending in a line break.
std::string UsageText();

}  // namespace app
