// Windows drive letters found in old data ("D:\icons\a.ico", "{}:\kimage") and the
// directories that stand for them here.
//
// A value: drive X is /mnt/x (lower-case letter) unless the map says otherwise. The
// program builds one from its "-drive=X:DIR" options and hands it to whatever touches
// files named by old data. Reading is thread-safe; changing is not.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DriveMap {
public:
    // Every drive at its default directory.
    DriveMap() = default;
    // From "X:DIR" texts (the values of "-drive=" options): the first text for a letter
    // wins; a text that does not begin with an ASCII letter and a colon, or names no
    // directory, is ignored.
    static DriveMap FromOptions(const std::vector<std::wstring>& letterAndDirectory);

    // Maps `letter` (either case) to `directory`, replacing an earlier mapping.
    void Set(wchar_t letter, const std::filesystem::path& directory);

    // The directory standing for drive `letter` (either case). A character that is not an
    // ASCII letter has no drive and gives an empty path.
    std::filesystem::path Directory(wchar_t letter) const;

    // A Windows path as a file-system path: a leading "X:" becomes Directory(X), the rest
    // is joined under it, and every backslash becomes a separator. Text without a drive
    // part is returned with its backslashes turned into separators and nothing else
    // changed. "D:\icons\a.ico" gives /mnt/d/icons/a.ico.
    std::filesystem::path Map(std::wstring_view windowsPath) const;
    // The same for narrow text, UTF-8 or code page 936.
    std::filesystem::path Map(std::string_view narrowWindowsPath) const;

private:
    std::map<wchar_t, std::filesystem::path> directories_;  // by lower-case letter
};

// True when the text begins with a drive part: an ASCII letter and a colon.
bool HasDriveLetter(std::wstring_view windowsPath);

}  // namespace platform
