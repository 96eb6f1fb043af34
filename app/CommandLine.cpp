#include "app/CommandLine.h"

#include <cwctype>
#include <mutex>

#include "text/Encoding.h"

namespace app {
namespace {

std::mutex argsMutex;
std::vector<std::wstring>& Args() {
    static std::vector<std::wstring> args;
    return args;
}

std::wstring Trim(std::wstring_view s) {
    size_t begin = 0, end = s.size();
    while (begin < end && std::iswspace(s[begin])) ++begin;
    while (end > begin && std::iswspace(s[end - 1])) --end;
    return std::wstring(s.substr(begin, end - begin));
}

wchar_t FoldCase(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

void SetCommandLineArguments(int argc, const char* const* argv) {
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i) {
        std::string_view raw(argv[i]);
        // Arguments arrive as bytes; UTF-8 is the narrow encoding here, GBK is tolerated.
        std::wstring wide = text::Utf8ToWide(raw);
        if (wide.empty() && !raw.empty()) wide = text::ToWide(raw);
        args.push_back(std::move(wide));
    }
    SetCommandLineArguments(std::move(args));
}

void SetCommandLineArguments(std::vector<std::wstring> args) {
    std::lock_guard lock(argsMutex);
    Args() = std::move(args);
}

const std::vector<std::wstring>& CommandLineArguments() {
    std::lock_guard lock(argsMutex);
    return Args();
}

std::wstring GetCommandLineOption(std::wstring_view prefix) {
    std::lock_guard lock(argsMutex);
    const auto& args = Args();
    for (size_t i = 1; i < args.size(); ++i) {
        std::wstring arg = Trim(args[i]);
        if (arg.size() < prefix.size()) continue;
        bool match = true;
        for (size_t k = 0; k < prefix.size() && match; ++k) match = FoldCase(arg[k]) == FoldCase(prefix[k]);
        if (match) return arg.substr(prefix.size());
    }
    return {};
}

}  // namespace app
