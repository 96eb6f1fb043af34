// The process's command line, and the option reader every part of app/ uses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// Stores the process arguments (argv[0] first); called once at start-up.
void SetCommandLineArguments(int argc, const char* const* argv);
void SetCommandLineArguments(std::vector<std::wstring> args);
const std::vector<std::wstring>& CommandLineArguments();

// The option reader on a list of arguments (argv[0] first, never read): the values of every
// argument after the program that, trimmed of white space, begins with `prefix` (ignoring
// ASCII case), in order; the first of them, or empty; whether a flag stands alone.
std::vector<std::wstring> OptionValues(const std::vector<std::wstring>& arguments, std::wstring_view prefix);
std::wstring FirstOptionValue(const std::vector<std::wstring>& arguments, std::wstring_view prefix);
bool HasFlag(const std::vector<std::wstring>& arguments, std::wstring_view flag);

// The same on the stored arguments.
// The value of the first argument after the program that, once trimmed of white space,
// begins with `prefix` (ignoring case); empty when none does.
std::wstring GetCommandLineOption(std::wstring_view prefix);
// The values of every such argument, in order (a repeatable option such as "-drive=").
std::vector<std::wstring> GetCommandLineOptions(std::wstring_view prefix);
// True when an argument begins so, even with an empty value.
bool HasCommandLineOption(std::wstring_view prefix);

}  // namespace app
