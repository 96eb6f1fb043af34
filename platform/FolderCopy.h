// Copying a folder tree, as the shell's copy operation does for one folder.
#pragma once

#include <filesystem>

namespace platform {

// Copies everything under `from` into `to`, creating `to` and its parents when missing and
// overwriting files that already exist there; files only in `to` stay. False, without
// throwing, when `from` is not a folder or anything could not be copied (what was copied
// before the failure stays). Thread-safe.
bool CopyFolderTree(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
