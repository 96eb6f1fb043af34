/*
 * Restores a 2018 config folder from a backup archive in two passes over the archive.
 * CheckRestorable reads it without a sink and accepts only known, unique plain names covering
 * every required database; RestoreArchive then reads it again through TemporaryFiles, which writes
 * each entry to "<name>.restoring" and removes them all when that pass fails. Only after a
 * complete extraction does PutInPlace rename the temporaries over their targets, one file at a
 * time, so a failure then touches only that file.
 */
#include "datapaths/Restore.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "log/Log.h"
#include "platform/KillPoint.h"
#include "text/PathText.h"

namespace datapaths {
namespace fs = std::filesystem;

namespace {

// The files a backup of the 2018 location may hold (its required and optional files).
constexpr const char* kRequired[] = {"ksafe.db", "vxdiskless.db", "vxgamemgr.db", "vxpudisk.db", "vxservice.db"};
// Names are matched exactly, so an entry with a folder part such as "sub/ksafe.db", or in another
// case, is refused.
constexpr const char* kOptional[] = {"config.ini", "extrapp.db"};

bool IsKnownName(const std::string& name) {
    return std::find(std::begin(kRequired), std::end(kRequired), name) != std::end(kRequired) ||
           std::find(std::begin(kOptional), std::end(kOptional), name) != std::end(kOptional);
}

// Writes each entry to its temporary file and remembers the files written.
class TemporaryFiles final : public ArchiveSink {
public:
    explicit TemporaryFiles(fs::path folder) : folder_(std::move(folder)) {}
    ~TemporaryFiles() override {
        if (!kept_) RemoveAll();
    }

    bool BeginEntry(const ArchiveEntry& entry) override {
        const fs::path path = folder_ / (entry.name + ".restoring");
        // Recorded before opening, so RemoveAll also deletes a file that was created and then
        // failed.
        written_.push_back(path);
        out_.open(path, std::ios::binary | std::ios::trunc);
        return out_.is_open();
    }
    bool Write(const char* bytes, std::size_t count) override {
        out_.write(bytes, static_cast<std::streamsize>(count));
        return out_.good();
    }
    bool EndEntry() override {
        out_.close();
        // close sets failbit when the final flush fails, so a buffered write error is still
        // reported here.
        return !out_.fail();
    }

    void Keep() { kept_ = true; }
    void RemoveAll() {
        if (out_.is_open()) out_.close();
        std::error_code ec;
        for (const auto& path : written_) fs::remove(path, ec);
    }

private:
    fs::path folder_;
    std::ofstream out_;
    std::vector<fs::path> written_;
    bool kept_ = false;
};

// "a.db" counts as a database, the bare ".db" does not.
bool IsDatabase(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0; }

// Puts one extracted file in place; an error text, or empty on success.
std::string PutInPlace(const fs::path& folder, const std::string& name) {
    const fs::path target = folder / name;
    const fs::path temporary = folder / (name + ".restoring");
    std::error_code ec;
    if (IsDatabase(name)) {
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const fs::path stale = folder / (name + suffix);
            // An existence check that errors is treated as absent.
            if (!fs::exists(stale, ec)) continue;
            if (!fs::remove(stale, ec) || ec) return fmt::format("cannot remove '{}': {}", text::PathToUtf8(stale), ec.message());
            logging::warn("removed '{}' of the replaced database.", text::PathToUtf8(stale));
        }
    }
    const fs::file_status status = fs::status(target, ec);
    // Permissions are carried over only from an existing target; a failure there goes unreported,
    // since rename clears ec on success.
    if (fs::exists(status)) fs::permissions(temporary, status.permissions(), ec);
    fs::rename(temporary, target, ec);
    if (ec) return fmt::format("cannot rename '{}' to '{}': {}", text::PathToUtf8(temporary), text::PathToUtf8(target), ec.message());
    return {};
}

}  // namespace

ArchiveCheck CheckRestorable(const fs::path& archive) {
    ArchiveCheck check = ReadArchive(archive);
    if (!check.ok) return check;
    // Cleared again because ok must now also mean the name checks passed.
    check.ok = false;
    for (auto entry = check.entries.begin(); entry != check.entries.end(); ++entry) {
        if (!IsKnownName(entry->name)) {
            check.error = fmt::format("entry '{}' is no file of the 2018 config folder", entry->name);
            return check;
        }
        // Each entry is compared only with those before it, so the second occurrence is the one
        // named.
        if (std::any_of(check.entries.begin(), entry, [&](const ArchiveEntry& e) { return e.name == entry->name; })) {
            check.error = fmt::format("entry '{}' appears twice", entry->name);
            return check;
        }
    }
    for (const char* name : kRequired) {
        auto found = std::find_if(check.entries.begin(), check.entries.end(),
                                  [&](const ArchiveEntry& e) { return e.name == name; });
        if (found == check.entries.end()) {
            check.error = fmt::format("the archive lacks '{}'", name);
            return check;
        }
    }
    check.ok = true;
    return check;
}

RestoreResult RestoreArchive(const fs::path& archive, const fs::path& folder) {
    RestoreResult result;
    const ArchiveCheck check = CheckRestorable(archive);
    if (!check.ok) {
        result.error = check.error;
        logging::error("archive '{}' cannot be restored: {}.", text::PathToUtf8(archive), check.error);
        return result;
    }

    // Until Keep is called, the destructor removes every temporary written, which covers each
    // early return below.
    TemporaryFiles temporaries(folder);
    const ArchiveCheck extraction = ReadArchive(archive, &temporaries);
    if (!extraction.ok) {
        result.error = extraction.error;
        logging::error("archive '{}' cannot be extracted into '{}': {}.", text::PathToUtf8(archive),
                        text::PathToUtf8(folder), extraction.error);
        return result;
    }
    result.extracted = true;
    // After a full extraction the destructor must remove nothing: renamed temporaries no longer
    // exist and failed ones are removed one by one below.
    temporaries.Keep();

    for (const auto& entry : extraction.entries) {
        RestoredFile file;
        file.name = entry.name;
        file.error = PutInPlace(folder, entry.name);
        file.ok = file.error.empty();
        if (file.ok) {
            logging::info("restored '{}' from archive file.", text::PathToUtf8(folder / entry.name));
            platform::KillPoint("restore");
        } else {
            std::error_code ec;
            // Only this file's temporary is removed and its target left unchanged; the remaining
            // entries are still put in place.
            fs::remove(folder / (entry.name + ".restoring"), ec);
            logging::error("restore '{}' failed: {}.", text::PathToUtf8(folder / entry.name), file.error);
        }
        result.files.push_back(std::move(file));
    }
    return result;
}

}  // namespace datapaths
