#include "platform/DriveMap.h"

#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "text/Encoding.h"
#include "text/PathText.h"

namespace platform {
namespace {

std::mutex mappingsMutex;
std::map<wchar_t, std::filesystem::path>& Overrides() {
    static std::map<wchar_t, std::filesystem::path> overrides;
    return overrides;
}

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
wchar_t Lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
    while (!s.empty() && std::iswspace(s.back())) s.remove_suffix(1);
    return s;
}

// The DIR of the first "-drive=X:DIR" option for `letter`, or an empty path.
std::filesystem::path FromArguments(wchar_t letter, const std::vector<std::wstring>& args) {
    static constexpr std::wstring_view prefix = L"-drive=";
    for (size_t i = 1; i < args.size(); ++i) {
        std::wstring_view arg = Trim(args[i]);
        if (arg.size() < prefix.size() + 3) continue;
        bool match = true;
        for (size_t k = 0; k < prefix.size() && match; ++k) match = Lower(arg[k]) == prefix[k];
        if (!match) continue;
        std::wstring_view spec = arg.substr(prefix.size());
        if (Lower(spec[0]) != letter || spec[1] != L':') continue;
        return text::WideToPath(spec.substr(2));
    }
    return {};
}

}  // namespace

std::filesystem::path DriveDirectory(wchar_t letter, const std::vector<std::wstring>& arguments) {
    if (!IsAsciiLetter(letter)) return {};
    letter = Lower(letter);
    {
        std::lock_guard lock(mappingsMutex);
        auto found = Overrides().find(letter);
        if (found != Overrides().end()) return found->second;
    }
    std::filesystem::path mapped = FromArguments(letter, arguments);
    if (!mapped.empty()) return mapped;
    return std::filesystem::path("/mnt") / std::string(1, static_cast<char>(letter));
}

bool HasDriveLetter(std::wstring_view windowsPath) {
    return windowsPath.size() >= 2 && IsAsciiLetter(windowsPath[0]) && windowsPath[1] == L':';
}

std::filesystem::path MapWindowsPath(std::wstring_view windowsPath, const std::vector<std::wstring>& arguments) {
    std::wstring rest;
    std::filesystem::path root;
    if (HasDriveLetter(windowsPath)) {
        root = DriveDirectory(windowsPath[0], arguments);
        windowsPath.remove_prefix(2);
        // "D:\a" and the drive-relative "D:a" both land under the drive's directory.
        while (!windowsPath.empty() && (windowsPath.front() == L'\\' || windowsPath.front() == L'/'))
            windowsPath.remove_prefix(1);
    }
    rest.assign(windowsPath);
    for (wchar_t& c : rest)
        if (c == L'\\') c = L'/';
    std::filesystem::path tail = text::WideToPath(rest);
    if (root.empty()) return tail;
    return rest.empty() ? root : root / tail;
}

std::filesystem::path MapWindowsPath(std::string_view narrowWindowsPath, const std::vector<std::wstring>& arguments) {
    // Old data may hold code page 936, whose trail bytes can equal a backslash.
    return MapWindowsPath(std::wstring_view(text::ToWide(narrowWindowsPath)), arguments);
}

void SetDriveMapping(wchar_t letter, const std::filesystem::path& directory) {
    if (!IsAsciiLetter(letter)) return;
    std::lock_guard lock(mappingsMutex);
    Overrides()[Lower(letter)] = directory;
}

void ClearDriveMappings() {
    std::lock_guard lock(mappingsMutex);
    Overrides().clear();
}

}  // namespace platform
