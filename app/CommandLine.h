// The process's command line, and the option reader every part uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// Stores the process arguments (argv[0] first); called once at start-up.
void SetCommandLineArguments(int argc, const char* const* argv);
void SetCommandLineArguments(std::vector<std::wstring> args);
const std::vector<std::wstring>& CommandLineArguments();

// The value of the first argument after the program that, once trimmed of white space,
// begins with `prefix` (ignoring case); empty when none does.
std::wstring GetCommandLineOption(std::wstring_view prefix);

}  // namespace app
