/*
 * Turns one old-format image folder into the 2018 layout in two stages. Load checks the tImageMgr
 * row, the INI named by its filename column and the restore-point rows against each other, then
 * builds an ImageInfo with a single default configuration; it touches nothing on disk. Convert
 * walks that ImageInfo and renames restore-point files while it builds the XML. It then writes
 * image.xml through a temporary file and moves the INI aside. Convert reads info_, xmlPath_ and
 * iniPath_, so it needs a successful Load first.
 */
#include "images/ImageTransition.h"

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include <fstream>
#include <limits>
#include <regex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "images/IniFile.h"
#include "log/Log.h"
#include "platform/PathFunctions.h"
#include "text/Ascii.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace images {
namespace fs = std::filesystem;

namespace {

// Load creates exactly one configuration with this id, and Convert renames restore-point files
// only for the configuration that carries it.
constexpr std::int32_t kDefaultConfigId = 1;
constexpr wchar_t kDefaultConfigName[] = L"默认配置";
constexpr const wchar_t* kRestorePointExtensions[] = {L".rpd", L".rpi"};

// Error texts are narrow; values and paths go into them as UTF-8, the narrow encoding here.
std::string Narrow(std::wstring_view wide) { return text::WideToUtf8(wide); }

// Every refusal in this file goes through here as a std::runtime_error whose what() is the
// formatted text, and the call never returns.
template <typename... Args>
[[noreturn]] void Fail(fmt::format_string<Args...> format, Args&&... args) {
    throw std::runtime_error(fmt::format(format, std::forward<Args>(args)...));
}

// Collects pugixml's output in memory, so SaveXml can write the whole document in one go.
class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void SetText(pugi::xml_node node, const char* name, std::wstring_view value) {
    node.append_attribute(name).set_value(Narrow(value).c_str());
}
void SetInt(pugi::xml_node node, const char* name, std::int32_t value) {
    node.append_attribute(name).set_value(static_cast<int>(value));
}
void SetCount(pugi::xml_node node, const char* name, std::size_t value) {
    node.append_attribute(name).set_value(static_cast<unsigned int>(value));
}

}  // namespace

ImageTransition::ImageTransition(fs::path folder) : folder_(std::move(folder)) {}

bool ImageTransition::IsValidName(std::wstring_view name) {
    // Besides the ideograph range between the two literal characters, only ASCII letters, digits,
    // space and _ - ( ) [ ] pass; '.', '/', '\\' and ':' all fail.
    static const std::wregex rule(LR"(^[一-龥_\-\(\)\[\]a-zA-Z0-9 ]+$)", std::regex::ECMAScript);
    // The standard library matches with one stack frame per character, so a very long name
    // from the database would overflow the stack. A name matches exactly when every slice
    // of it does, so it is matched slice by slice.
    constexpr std::size_t kSlice = 512;
    // Without this the loop below would run zero times and accept the empty name.
    if (name.empty()) return false;
    // Example: a 1200-character name is checked as slices of 512, 512 and 176 characters; because
    // at < size, no slice is ever empty.
    for (std::size_t at = 0; at < name.size(); at += kSlice) {
        std::wstring_view slice = name.substr(at, kSlice);
        if (!std::regex_match(slice.begin(), slice.end(), rule)) return false;
    }
    return true;
}

bool ImageTransition::Load(const RowMap& row, const RowMaps& restorePointRows) {
    // An empty row returns before any member is touched.
    if (row.empty()) return false;
    // The rows are kept even when a check below refuses the image; info_ is assigned last, and
    // only on success.
    row_ = row;
    restorePointRows_ = restorePointRows;

    xmlPath_ = folder_ / "image.xml";
    // An existing image.xml marks a finished conversion, so the method returns false instead of
    // throwing, and the caller can count the folder as already converted.
    if (platform::PathFileExists(xmlPath_)) {
        logging::warn("image config '{}' already exists.", text::PathToUtf8(xmlPath_));
        return false;
    }

    // The name rule keeps every name free of separators and dots, so the paths built from
    // them below stay inside the image folder.
    name_ = RowString(row, L"name");
    if (name_.empty()) Fail("unknown image name in path '{}'", text::PathToUtf8(folder_));
    if (!IsValidName(name_)) Fail("image name '{}' has invalid character.", Narrow(name_));

    // A missing id column gives -1, and an empty or non-numeric one gives 0, so both fail the
    // check that follows.
    const std::int32_t dbId = RowInt(row, L"id", -1);
    if (dbId < 1) Fail("unknown image id in db '{}'", text::PathToUtf8(folder_));

    const std::wstring fileName = RowString(row, L"filename");
    if (fileName.empty()) Fail("unknown image ini name, path '{}'.", text::PathToUtf8(folder_));
    if (!IsValidName(fileName)) Fail("image file name '{}' has invalid character.", Narrow(fileName));

    // fileName passed the name rule just above, so it holds no separator or dot, and this path
    // stays directly inside folder_.
    iniPath_ = folder_ / text::WideToPath(fileName + L".ini");
    if (!platform::PathFileExists(iniPath_)) Fail("image config file '{}' not found.", text::PathToUtf8(iniPath_));
    logging::info("use ini file: {}", text::PathToUtf8(iniPath_));

    // A missing section or key reads as the fallback rather than as an error, so a broken INI
    // shows up as iniId -1 below.
    auto iniImage = IniFile(iniPath_).GetSection(L"image");
    const std::int32_t iniId = iniImage->ReadInt(L"imageid", -1);
    if (iniId == -1) Fail("image id not found in {}", text::PathToUtf8(iniPath_));
    // Example: db id 7 with imageid=8 in the INI is refused.
    if (dbId != iniId) Fail("image id (db:{}, ini:{}) not match in path '{}'.", dbId, iniId, text::PathToUtf8(folder_));

    auto info = std::make_shared<ImageInfo>();
    info->id = dbId;
    info->unload = 0;
    info->name = name_;
    info->fileName = fileName;
    info->type = RowInt(row, L"imagetype", 0);
    info->size = RowInt(row, L"size", 0);
    info->memo = RowString(row, L"memo");
    info->updateTime = RowInt(row, L"updatetime", 0);

    auto config = std::make_shared<ImageConfig>();
    config->id = kDefaultConfigId;
    info->configs.push_back(config);
    info->maxConfigId = kDefaultConfigId + 1;
    config->name = kDefaultConfigName;
    config->updateTime = info->updateTime;
    // Only a missing column gives -1 and fails; an empty value reads as 0 and is accepted.
    config->useRestorePointId = RowInt(row, L"userestorepointid", -1);
    if (config->useRestorePointId == -1) Fail("userestorepointid not found in path '{}'.", text::PathToUtf8(folder_));

    // The INI's count only says whether restore points are in use; the rows list them.
    if (iniImage->ReadInt(L"respointnum", 0) > 0) {
        // When respointnum is 0 or missing, the rows are ignored and the configuration keeps no
        // points, with maxRestorePointId 0.
        for (const RowMap& pointRow : restorePointRows) {
            const std::int32_t id = RowInt(pointRow, L"id", -1);
            // Rows with a missing, empty or non-positive id are skipped without an error.
            if (id <= 0) continue;
            // The highest id leaves no next id for the 2018 version to give; a clamped one would
            // hand out an id that is taken, so the image is refused before anything changes.
            if (id == std::numeric_limits<std::int32_t>::max())
                Fail("restore point id '{}' is out of range.", id);
            // This runs before the file-name check, so a row with an id but no file name still
            // reserves its id. Example: ids 3 and 9 give maxRestorePointId 10.
            if (id >= config->maxRestorePointId) config->maxRestorePointId = id + 1;

            auto point = std::make_shared<RecoveryPoint>();
            point->id = id;
            point->fileName = RowString(pointRow, L"filename");
            // A point without a file name is dropped silently, but an empty point name below fails
            // the name rule and refuses the whole image.
            if (point->fileName.empty()) continue;
            if (!IsValidName(point->fileName))
                Fail("restore point file name '{}' has invalid character.", Narrow(point->fileName));
            point->name = RowString(pointRow, L"name");
            if (!IsValidName(point->name)) Fail("restore point name '{}' has invalid character.", Narrow(point->name));
            point->updateTime = RowInt(pointRow, L"updatetime", 0);
            config->restorePoints.push_back(std::move(point));
        }
    }

    info_ = std::move(info);
    return true;
}

// Example: image name Win7, config 1, point 3 moves Win7_3.rpd to Win7_1_3.rpd and Win7_3.rpi to
// Win7_1_3.rpi. Both bases come from info_->name, not from the point's database file name.
void ImageTransition::RenameRestorePointFiles(const ImageConfig& config, RecoveryPoint& point) const {
    const std::wstring oldBase = fmt::format(L"{}_{}", info_->name, point.id);
    const std::wstring newBase = fmt::format(L"{}_{}_{}", info_->name, config.id, point.id);
    for (const wchar_t* extension : kRestorePointExtensions) {
        const fs::path oldFile = folder_ / text::WideToPath(oldBase + extension);
        const fs::path newFile = folder_ / text::WideToPath(newBase + extension);
        // If the .rpi is missing after the .rpd was renamed, the .rpd keeps its new name.
        if (!platform::PathFileExists(oldFile)) Fail("restore point file[{}] not exists.", text::PathToUtf8(oldFile));

        // A target left over from an earlier, interrupted run is replaced.
        std::error_code ec;
        if (platform::PathFileExists(newFile)) fs::remove(newFile, ec);
        // A plain rename, which refuses to overwrite what could not be cleared.
        if (platform::PathFileExists(newFile)) Fail("rename restore point file[{}] failed.", text::PathToUtf8(oldFile));
        fs::rename(oldFile, newFile, ec);
        if (ec) Fail("rename restore point file[{}] failed.", text::PathToUtf8(oldFile));
    }
    // A file name that already equals the new base apart from ASCII case keeps its database
    // spelling; any other becomes the new base, which Convert writes as respointfilename.
    if (!text::EqualsIgnoringAsciiCase(point.fileName, newBase)) point.fileName = newBase;
}

bool ImageTransition::Convert() {
    if (!info_) return false;
    const ImageInfo& info = *info_;

    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");

    pugi::xml_node root = document.append_child("imageinfo");
    SetInt(root, "imageid", info.id);
    SetInt(root, "unload", info.unload);
    SetInt(root, "imagetype", info.type);
    SetInt(root, "imagesize", info.size);
    SetText(root, "imagename", info.name);
    SetText(root, "imagefilename", info.fileName);
    SetText(root, "memo", info.memo);
    SetInt(root, "autoupdate", info.autoUpdate);
    SetInt(root, "updatetime", info.updateTime);
    SetInt(root, "maxconfigid", info.maxConfigId);
    SetCount(root, "confignum", info.configs.size());

    for (const auto& config : info.configs) {
        pugi::xml_node configNode = root.append_child("imageconfig");
        SetInt(configNode, "configid", config->id);
        SetText(configNode, "configname", config->name);
        SetInt(configNode, "configupdatetime", config->updateTime);
        SetInt(configNode, "maxrespointid", config->maxRestorePointId);
        SetInt(configNode, "userestorepointid", config->useRestorePointId);
        SetCount(configNode, "respointnum", config->restorePoints.size());

        // The renames happen before SaveXml, so a failed rename throws before image.xml exists,
        // and the XML written after them lists the new file names.
        if (config->id == kDefaultConfigId) {
            for (const auto& point : config->restorePoints) RenameRestorePointFiles(*config, *point);
        }
        for (const auto& point : config->restorePoints) {
            pugi::xml_node pointNode = configNode.append_child("respoint");
            SetInt(pointNode, "respointid", point->id);
            SetText(pointNode, "respointname", point->name);
            SetText(pointNode, "respointfilename", point->fileName);
            SetInt(pointNode, "respointupdatetime", point->updateTime);
        }
    }

    StringWriter writer;
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    if (!SaveXml(writer.text)) Fail("save '{}' failed.", text::PathToUtf8(xmlPath_));
    // The INI is moved aside only after image.xml is in place, and a failure there is not
    // reported.
    RetireIni();
    return true;
}

bool ImageTransition::SaveXml(const std::string& document) const {
    // Written beside the target and renamed into place, so that image.xml, whose presence
    // marks the image as converted, is either complete or absent.
    fs::path temp = xmlPath_;
    // Example: .../image.xml.tmp sits in the same folder as the target, so the rename below stays
    // within one directory.
    temp += ".tmp";
    bool good = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(document.data(), static_cast<std::streamsize>(document.size()));
            out.close();
            // close() flushes the stream, so a write error that appears only on flush is still
            // caught by fail().
            good = !out.fail();
        }
    }
    std::error_code ec;
    if (good) {
        fs::rename(temp, xmlPath_, ec);
        good = !ec;
    }
    // On any failure the temporary file is removed, and image.xml stays as it was.
    if (!good) fs::remove(temp, ec);
    return good;
}

void ImageTransition::RetireIni() const {
    // Best effort: image.xml is already in place, so a kept INI file costs nothing.
    if (!platform::PathFileExists(iniPath_)) return;
    fs::path backup = iniPath_;
    // Example: Win7.ini becomes Win7.ini_bak.
    backup.replace_extension(".ini_bak");
    std::error_code ec;
    if (platform::PathFileExists(backup)) {
        fs::remove(backup, ec);
        if (ec || platform::PathFileExists(backup)) return;
    }
    // The error code is dropped; if the rename fails, the INI stays where it was.
    fs::rename(iniPath_, backup, ec);
}

}  // namespace images
