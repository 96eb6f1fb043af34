/*
 * Builds a set of sample disk images and writes each one twice: as files under the kimage folder
 * of the drive, and as rows in tImageMgr and tImageRestorePoint of the old database. Images
 * supplies the fixed entries plus the scaled "pool N" entries. WriteSampleImages walks that list
 * and writes, for each image, a fresh folder, an INI file and, where asked, restore-point files,
 * all through WriteBytes. The rows for every image are inserted in one transaction, which is
 * committed only after all files have been written.
 */
#include "tools/sample/SampleImages.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <fstream>
#include <string>
#include <vector>

#include "sqlite/CppSQLite3DB.h"
#include "text/PathText.h"
#include "tools/sample/SampleData.h"
#include "tools/sample/SqlWriter.h"

namespace sample {
namespace fs = std::filesystem;

namespace {

// Column names in mixed letter case, as the old product's tables have them.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS tImageMgr (ID INTEGER PRIMARY KEY, Name TEXT, FileName TEXT, ImageType INTEGER,
  Size INTEGER, UpdateTime INTEGER, UseRestorePointId INTEGER, Memo TEXT);
CREATE TABLE IF NOT EXISTS tImageRestorePoint (ID INTEGER, ImageID INTEGER, Name TEXT, FileName TEXT,
  UpdateTime INTEGER);
DELETE FROM tImageMgr;
DELETE FROM tImageRestorePoint;
)";

// One tImageRestorePoint row of an image; writeFiles decides whether .rpd and .rpi files are also
// written for it.
struct RestorePoint {
    int id;
    std::wstring name;
    std::wstring fileName;  // empty: a row the conversion skips
    bool writeFiles;
};

// useRestorePoint fills UseRestorePointId, while restorePointCount only reaches the INI file.
// These values need not agree with points: "xp" has a row for point 4 but a count of 0.
struct Image {
    int id;
    std::wstring name;
    std::wstring fileName;
    bool gbk;  // database text and INI file in code page 936
    int imageType;
    int size;
    std::wstring memo;
    int useRestorePoint;
    int restorePointCount;  // respointnum of the INI file
    std::vector<RestorePoint> points;
};

// Creates the missing parent folders and truncates any existing file. A failed write shows up in
// the stream state after flush and is raised as an io_error.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw fs::filesystem_error("cannot write", file, std::make_error_code(std::errc::io_error));
}

std::vector<Image> Images(int scale, bool withInvalidImage) {
    std::vector<Image> images = {
        {3, L"win7", L"win7", false, 1, 40960, L"Windows 7 游戏镜像", 9, 2,
         {{3, L"初始安装", L"win7_3", true}, {9, L"update 9", L"win7_9", true}, {12, L"未完成", L"", false}}},
        {5, L"xp", L"xp", false, 0, 20480, L"", 0, 0, {{4, L"old", L"xp_4", false}}},
        {7, L"网吧系统", L"网吧系统", true, 2, 61440, L"网吧 (主)", 2, 1, {{2, L"更新 [一]", L"网吧系统_2", true}}},
        {8, L"win10.1", L"win10", false, 1, 51200, L"", 0, 0, {}},
    };
    // The invalid image must stay the last entry of the initializer list, because pop_back removes
    // whatever entry is last.
    if (!withInvalidImage) images.pop_back();
    // Scale 1 adds nothing. Scale 3 adds "pool 1" and "pool 2", with ids 101 and 102 and sizes
    // 30721 and 30722.
    for (int n = 1; n < scale; ++n) {
        const std::wstring name = fmt::format(L"pool {}", n);
        images.push_back({100 + n, name, fmt::format(L"pool{}", n), false, 1, 30720 + n, L"", 2, 2,
                          {{1, L"base", fmt::format(L"pool{}_1", n), true},
                           {2, L"patch", fmt::format(L"pool{}_2", n), true}}});
    }
    return images;
}

}  // namespace

void WriteSampleImages(const fs::path& driveRoot, const fs::path& game15Db, int scale, bool withInvalidImage) {
    const fs::path kimage = driveRoot / "kimage";
    const std::vector<Image> images = Images(scale < 1 ? 1 : scale, withInvalidImage);

    sqlite::CppSQLite3DB db;
    db.open(text::PathToUtf8(game15Db).c_str());
    db.exec(kSchema);
    Transaction transaction(db);
    Inserter imageRows(db, "tImageMgr",
                       {"ID", "Name", "FileName", "ImageType", "Size", "UpdateTime", "UseRestorePointId", "Memo"});
    Inserter pointRows(db, "tImageRestorePoint", {"ID", "ImageID", "Name", "FileName", "UpdateTime"});
    // UpdateTime values derive from this base: image 3 gets 1514736003, and restore point 9 gets
    // 1514736000 + 900 = 1514736900.
    const int updateTime = 1514736000;

    for (const Image& image : images) {
        // The encoding is chosen per image and used for both the database text and the INI file,
        // so the two always match.
        auto encode = [&](std::wstring_view text) { return image.gbk ? Gbk(text) : Utf8(text); };
        // The folder is named after image.name, but the INI file is named after fileName.
        // "win10.1" therefore gets win10.ini inside the folder win10.1.
        const fs::path folder = kimage / text::WideToPath(image.name);
        fs::remove_all(folder);
        fs::create_directories(folder);

        imageRows.Row({image.id, encode(image.name), encode(image.fileName), image.imageType, image.size,
                       updateTime + image.id, image.useRestorePoint, encode(image.memo)});
        // For image 3 this writes imageid=3, respointnum=2 and the memo, with CRLF line ends.
        WriteBytes(folder / text::WideToPath(image.fileName + L".ini"),
                   encode(fmt::format(L"[image]\r\nimageid={}\r\nrespointnum={}\r\nmemo={}\r\n", image.id,
                                      image.restorePointCount, image.memo)));
        for (const RestorePoint& point : image.points) {
            pointRows.Row({point.id, image.id, encode(point.name),
                           point.fileName.empty() ? Value(nullptr) : Value(encode(point.fileName)),
                           updateTime + 100 * point.id});
            if (!point.writeFiles) continue;
            // The file base uses image.name, not point.fileName. For "pool 1" this gives "pool
            // 1_1.rpd", while the row stores "pool1_1".
            const std::wstring base = fmt::format(L"{}_{}", image.name, point.id);
            WriteBytes(folder / text::WideToPath(base + L".rpd"), "restore point data " + std::to_string(point.id));
            WriteBytes(folder / text::WideToPath(base + L".rpi"), "restore point index " + std::to_string(point.id));
        }
    }
    transaction.Commit();
}

}  // namespace sample
