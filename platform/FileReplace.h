// Writing a file so that a failure part-way (a full disk) leaves the old file as it was:
// the new content goes to a file beside the target, which is then renamed over it.
//
// The file keeps its identity: when the target exists, the new file gets its owner, group and
// mode before any content is written (the owner and group as far as the process may give
// them: root always can); a symbolic link (or a chain of them) is written through, so the
// file it points at is replaced, beside itself, and the link stays a link. Hard links to the
// old file keep the old content. Thread-safe for different targets.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// The file a write to `path` lands in: `path` itself, or the end of its chain of symbolic
// links (which need not exist yet). Empty when the chain cannot be followed (a loop).
std::filesystem::path WriteTargetOf(const std::filesystem::path& path);

// Makes `target` hold exactly `bytes`. False, without throwing, when it could not; the
// target is then unchanged and no temporary file is left. A new file gets the usual mode
// (0666 less the umask).
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view bytes);
// The same, with the reason of a failure in `ec`.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view bytes, std::error_code& ec);

// Creates `target` holding exactly `bytes` when nothing of that name exists yet (not even a
// link): with no old file to keep, the file is written in place, which spares a rename. False
// when it could not, with `ec` std::errc::file_exists when the name was taken (replace it
// then); a file it created but could not fill is removed again. A new file gets the usual mode.
bool WriteNewFile(const std::filesystem::path& target, std::string_view bytes, std::error_code& ec);

// Makes `target` a copy of `source`, overwriting it; the same guarantee. A new file gets the
// mode of `source`.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::error_code& ec);

}  // namespace platform
