// A named INI file and its sections, read and written through the platform's INI layer.
//
// Nothing is cached: every read and write goes to the file at the moment of the call, so a
// missing file or section simply reads as the defaults. No operation throws or logs.
// Thread-safe as far as the INI layer is (writes are serialised within the process).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace images {

class IniFile {
public:
    // One section of one file. Holds a copy of the file path, so it stays usable after the
    // IniFile that handed it out is gone.
    class IniSection {
    public:
        IniSection(std::filesystem::path file, std::wstring section);

        // The value as a signed integer (leading blanks and sign allowed, no digits read as
        // 0), or `fallback` when the file, the section or the key is missing.
        std::int32_t ReadInt(std::wstring_view key, std::int32_t fallback) const;

        // The value, cut to 259 characters as the fixed 260-character buffer of the
        // profile interface cuts it; empty when missing.
        std::wstring ReadString(std::wstring_view key) const;

        // Writes the decimal text of `value`; false when the file could not be written.
        bool WriteInt(std::wstring_view key, std::int32_t value) const;

        const std::filesystem::path& file() const { return file_; }
        const std::wstring& section() const { return section_; }

    private:
        std::filesystem::path file_;
        std::wstring section_;
    };

    explicit IniFile(std::filesystem::path file);

    // Never fails, even for a missing file or section.
    std::shared_ptr<IniSection> GetSection(std::wstring_view section) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace images
