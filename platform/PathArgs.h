// Splitting a configured command line ("C:\Program Files\x.exe" -service) into its
// program path, as the shell's PathRemoveArgs and PathUnquoteSpaces do. Pure functions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The command line up to its first blank that is not inside double quotes; the quotes stay.
std::wstring PathRemoveArgs(std::wstring_view commandLine);

// The path without the double quotes that enclose it, when it both begins and ends with one.
std::wstring PathUnquoteSpaces(std::wstring_view path);

}  // namespace platform
