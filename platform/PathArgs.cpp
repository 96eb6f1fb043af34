/*
 * Cuts a configured service command line down to its program path, in the manner of the shell
 * helpers, with no file system access.
 */
#include "platform/PathArgs.h"

namespace platform {

std::wstring PathRemoveArgs(std::wstring_view commandLine) {
    bool quoted = false;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        // Quotes toggle, so in "\"C:\\Program Files\\x.exe\" -service" the space inside the quotes
        // is kept. An unclosed quote returns the whole line.
        if (commandLine[i] == L' ' && !quoted) return std::wstring(commandLine.substr(0, i));
        if (commandLine[i] == L'"') quoted = !quoted;
    }
    return std::wstring(commandLine);
}

std::wstring PathUnquoteSpaces(std::wstring_view path) {
    // Requiring two characters keeps a lone quote from counting as both ends.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') return std::wstring(path.substr(1, path.size() - 2));
    return std::wstring(path);
}

}  // namespace platform
