// The image description load and the name rule on arbitrary database values and INI
// files: a load either succeeds with names that are safe in file names or fails with a
// runtime error, and it never changes the image folder.
//
// Input: NUL-separated fields: INI text, image name, INI file name, id,
// userestorepointid, then (id, file name, name) per restore point. Text fields are decoded
// the way database text is (UTF-8 or code page 936).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/RunLog.h"
#include "images/ImageTransition.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace {
namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("ferrovane-fuzz-image-" + std::to_string(::getpid())) / "kimage" / "image";
    return folder;
}

bool SafeInFileName(const std::wstring& name) {
    return name.find_first_of(L"/\\.:") == std::wstring::npos;
}

std::size_t EntryCount(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(folder.parent_path().parent_path())) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The load logs its progress; a closed run log discards it.
    app::SetupRunLog(Folder().parent_path().parent_path() / "fuzz");
    app::CloseRunLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) fields.emplace_back();
        else fields.back().push_back(static_cast<char>(data[i]));
    }
    fields.resize(std::max<std::size_t>(fields.size(), 5));
    auto wide = [&](std::size_t i) { return text::ToWide(fields[i]); };

    const std::wstring name = wide(1), fileName = wide(2);
    if (images::ImageTransition::IsValidName(name) && !SafeInFileName(name)) std::abort();
    if (images::ImageTransition::IsValidName(fileName) && !SafeInFileName(fileName)) std::abort();

    const fs::path& folder = Folder();
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    if (images::ImageTransition::IsValidName(fileName) && fields[2].size() < 200) {
        std::ofstream ini(folder / text::WideToPath(fileName + L".ini"), std::ios::binary);
        ini << fields[0];
    }
    const std::size_t entries = EntryCount(folder);

    images::RowMap row = {{L"id", wide(3)}, {L"name", name}, {L"filename", fileName},
                          {L"userestorepointid", wide(4)}, {L"imagetype", L"2"}, {L"memo", L""}};
    images::RowMaps points;
    for (std::size_t i = 5; i + 2 < fields.size(); i += 3)
        points.push_back({{L"id", wide(i)}, {L"imageid", wide(3)}, {L"filename", wide(i + 1)}, {L"name", wide(i + 2)}});

    images::ImageTransition image(folder);
    try {
        if (image.Load(row, points)) {
            const auto info = image.Info();
            if (!info || !images::ImageTransition::IsValidName(info->name) || !SafeInFileName(info->fileName)) std::abort();
            for (const auto& config : info->configs)
                for (const auto& point : config->restorePoints)
                    if (!SafeInFileName(point->fileName) || !SafeInFileName(point->name)) std::abort();
        } else if (image.Info()) {
            std::abort();
        }
    } catch (const std::runtime_error&) {
        if (image.Info()) std::abort();
    }
    if (EntryCount(folder) != entries) std::abort();
    return 0;
}
