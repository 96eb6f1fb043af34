// Writing a file so that a failure part-way (a full disk) leaves the old file as it was:
// the new content goes to a file beside the target, which is then renamed over it.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Makes `target` hold exactly `bytes`. False, without throwing, when it could not; the
// target is then unchanged and no temporary file is left.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view bytes);

// Makes `target` a copy of `source`, overwriting it; the same guarantee.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace platform
