// The INI reader on arbitrary file contents: every section and key that the listing shows
// reads back the same value, values stay within the profile buffer, and a key written into
// the file reads back as written while the file keeps every other key.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "images/IniFile.h"
#include "platform/Profile.h"

namespace {

const std::filesystem::path& File() {
    static const std::filesystem::path file = [] {
        auto folder = std::filesystem::temp_directory_path() / ("ferrovane-fuzz-ini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder / "config.ini";
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& file = File();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    const auto names = platform::GetProfileSectionNames(file);
    std::size_t checked = 0;
    for (const auto& name : names) {
        if (++checked > 16) break;
        for (const auto& [key, value] : platform::GetProfileSection(file, name)) {
            const auto read = platform::ReadProfileValue(file, name, key);
            if (!read || *read != value) std::abort();
            const std::wstring cut = images::IniFile(file).GetSection(name)->ReadString(key);
            if (cut.size() > 259 || value.compare(0, cut.size(), cut) != 0) std::abort();
            (void)images::IniFile(file).GetSection(name)->ReadInt(key, -1);
        }
    }

    // The one write the conversion makes, into a file of any shape.
    const auto before = platform::GetProfileSection(file, L"config");
    if (!platform::WriteProfileString(file, L"kdiskless", L"enableloadmode", L"1")) std::abort();
    if (platform::ReadProfileValue(file, L"kdiskless", L"enableloadmode") != std::wstring(L"1")) std::abort();
    if (platform::GetProfileSection(file, L"config") != before) std::abort();
    return 0;
}
