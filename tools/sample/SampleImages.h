// The image drive of a sample installation.
#pragma once

#include <filesystem>

namespace sample {

// Writes a kimage folder under `driveRoot` (the folder a drive letter maps to) with several
// images, and the matching rows into the old database `game15Db`. `scale` multiplies counts.
void WriteSampleImages(const std::filesystem::path& driveRoot, const std::filesystem::path& game15Db, int scale);

}  // namespace sample
