/*
 * Hands out section objects, each of which keeps a file path and a section name and passes every
 * read and write straight to the platform profile functions.
 */
#include "images/IniFile.h"

#include <utility>

#include "platform/Profile.h"

namespace images {

namespace {
// The profile interface reads into a buffer of this many characters, NUL included.
constexpr std::size_t kValueBufferChars = 260;
}  // namespace

IniFile::IniSection::IniSection(std::filesystem::path file, std::wstring section)
    : file_(std::move(file)), section_(std::move(section)) {}

std::int32_t IniFile::IniSection::ReadInt(std::wstring_view key, std::int32_t fallback) const {
    return platform::GetProfileInt(file_, section_, key, fallback);
}

std::wstring IniFile::IniSection::ReadString(std::wstring_view key) const {
    std::wstring value = platform::GetProfileString(file_, section_, key, L"");
    // Text after an embedded NUL is dropped first, and what remains is cut to 259 characters.
    // Example: a 300-character value comes back as its first 259.
    std::size_t nul = value.find(L'\0');
    if (nul != std::wstring::npos) value.resize(nul);
    if (value.size() > kValueBufferChars - 1) value.resize(kValueBufferChars - 1);
    return value;
}

bool IniFile::IniSection::WriteInt(std::wstring_view key, std::int32_t value) const {
    return platform::WriteProfileString(file_, section_, key, std::to_wstring(value));
}

IniFile::IniFile(std::filesystem::path file) : file_(std::move(file)) {}

std::shared_ptr<IniFile::IniSection> IniFile::GetSection(std::wstring_view section) const {
    // Returns a fresh section on each call, even for the same name, and the sections share
    // nothing.
    return std::make_shared<IniSection>(file_, std::wstring(section));
}

}  // namespace images
