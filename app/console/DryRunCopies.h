// The copies a dry run converts, in a fresh temporary folder that is removed again when the
// object goes: the old data folder (with the old product's geffect folder beside it, which
// the plan's last step copies), and the 2018 installation's config and client folders.
//
//   <temp>/old/<old data folder name>/...   <temp>/old/geffect/...
//   <temp>/new/<config folder name>/...     <temp>/new/client/...
//
// The originals are only read. Not thread-safe.
#pragma once

#include <filesystem>
#include <string>

namespace app::console {

class DryRunCopies {
public:
    // `source` is the -source path; `installFolder` the 2018 server folder the service
    // layer detected. Raises std::runtime_error naming what could not be copied; the
    // temporary folder is removed then.
    DryRunCopies(const std::filesystem::path& source, const std::filesystem::path& installFolder);
    ~DryRunCopies();
    DryRunCopies(const DryRunCopies&) = delete;
    DryRunCopies& operator=(const DryRunCopies&) = delete;

    // What stands for the -source path and for the server folder in the copies.
    const std::filesystem::path& Source() const { return source_; }
    const std::filesystem::path& InstallFolder() const { return installFolder_; }
    const std::filesystem::path& Root() const { return root_; }

private:
    void Remove();

    std::filesystem::path root_;
    std::filesystem::path source_;
    std::filesystem::path installFolder_;
};

}  // namespace app::console
