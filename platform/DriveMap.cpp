/*
 * Keeps a directory for each drive letter, keyed by its lower-case letter, and turns Windows paths
 * into file-system paths. FromOptions and Set fill the map. Map removes a drive part, asks
 * Directory for that drive's folder and joins the rest with its backslashes turned into slashes.
 * The narrow Map widens its text first.
 */
#include "platform/DriveMap.h"

#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace platform {

DriveMap DriveMap::FromOptions(const std::vector<std::wstring>& letterAndDirectory) {
    DriveMap map;
    for (const std::wstring& spec : letterAndDirectory) {
        // A text shorter than three characters, such as "D:", names no directory.
        if (spec.size() < 3 || !HasDriveLetter(spec)) continue;
        const wchar_t letter = text::LowerAscii(spec[0]);
        // An existing entry is kept, so the first text for a letter wins.
        if (!map.directories_.contains(letter)) map.directories_[letter] = text::WideToPath(spec.substr(2));
    }
    return map;
}

void DriveMap::Set(wchar_t letter, const std::filesystem::path& directory) {
    if (text::IsAsciiLetter(letter)) directories_[text::LowerAscii(letter)] = directory;
}

std::filesystem::path DriveMap::Directory(wchar_t letter) const {
    if (!text::IsAsciiLetter(letter)) return {};
    letter = text::LowerAscii(letter);
    auto found = directories_.find(letter);
    if (found != directories_.end()) return found->second;
    // An unmapped letter gives /mnt plus the lower-case letter, so 'D' gives /mnt/d.
    return std::filesystem::path("/mnt") / std::string(1, static_cast<char>(letter));
}

bool HasDriveLetter(std::wstring_view windowsPath) {
    return windowsPath.size() >= 2 && text::IsAsciiLetter(windowsPath[0]) && windowsPath[1] == L':';
}

std::filesystem::path DriveMap::Map(std::wstring_view windowsPath) const {
    std::filesystem::path root;
    if (HasDriveLetter(windowsPath)) {
        root = Directory(windowsPath[0]);
        windowsPath.remove_prefix(2);
        // "D:\a" and the drive-relative "D:a" both land under the drive's directory.
        while (!windowsPath.empty() && (windowsPath.front() == L'\\' || windowsPath.front() == L'/'))
            windowsPath.remove_prefix(1);
    }
    std::wstring rest(windowsPath);
    for (wchar_t& c : rest)
        if (c == L'\\') c = L'/';
    std::filesystem::path tail = text::WideToPath(rest);
    if (root.empty()) return tail;
    // "D:" alone leaves rest empty, so the drive's directory is returned without a trailing
    // separator.
    return rest.empty() ? root : root / tail;
}

std::filesystem::path DriveMap::Map(std::string_view narrowWindowsPath) const {
    // Old data may hold code page 936, whose trail bytes can equal a backslash.
    return Map(std::wstring_view(text::ToWide(narrowWindowsPath)));
}

}  // namespace platform
