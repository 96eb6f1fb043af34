// The image drive of a sample installation.
#pragma once

#include <filesystem>

namespace sample {

// Writes a kimage folder under `driveRoot` (the folder a drive letter maps to) with several
// images, and the matching rows into the old database `game15Db`. `scale` multiplies counts.
//
// The images, by tImageMgr id:
//   3 "win7"      restore points 3 and 9 with their .rpd/.rpi files, and a row 12 without
//                 a file name (so the highest restore-point id is 13)
//   5 "xp"        no restore points in use (respointnum=0), though a stray row names one
//   7 "网吧系统"   Chinese names, stored as GBK in the database and the INI file
//   8 "win10.1"   invalid: the period fails the name rule; its folder and INI file exist
// and, from scale 2 on, (scale - 1) further images "pool N" (ids 100 + N) with two restore
// points each. The tables tImageMgr and tImageRestorePoint are created when missing and
// emptied; image folders of the same names are replaced. Raises CppSQLite3Exception or
// std::filesystem::filesystem_error on failure.
// `withInvalidImage` adds the image whose name the conversion must refuse ("win10.1").
void WriteSampleImages(const std::filesystem::path& driveRoot, const std::filesystem::path& game15Db, int scale,
                       bool withInvalidImage = true);

}  // namespace sample
