// Reading a backup archive back: every entry is read to its end through the zip reader,
// which compares the bytes with the CRC recorded for the entry. The conversion checks its
// own backup this way before the first step runs, and a restore checks an archive before
// it changes anything.
//
// Nothing here writes a file; an ArchiveSink decides what happens to the bytes read.
// Thread-safe: every call opens its own reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datapaths {

// The archive that GameDBPath::Backup writes for a location whose folder is `folder`:
// "<folder name>-backup<run timestamp>.zip" inside `folder` (a trailing separator of the
// folder does not count as its name).
std::filesystem::path BackupArchivePath(const std::filesystem::path& folder);

struct ArchiveEntry {
    std::string name;         // as stored in the archive (UTF-8 here)
    std::uint64_t size = 0;   // uncompressed bytes
};

struct ArchiveCheck {
    bool ok = false;
    std::string error;                  // why not, for the log and the console; empty when ok
    std::vector<ArchiveEntry> entries;  // in archive order; complete only when ok
};

// Receives the entries of an archive while it is read. Each call returns false to stop the
// reading as failed. EndEntry comes only after the entry's CRC has been found right.
class ArchiveSink {
public:
    virtual ~ArchiveSink() = default;
    virtual bool BeginEntry(const ArchiveEntry& entry) = 0;
    virtual bool Write(const char* bytes, std::size_t count) = 0;
    virtual bool EndEntry() = 0;
};

// Reads every entry of `archive` to its end and checks its CRC and its length; `sink`, when
// given, receives the bytes. An archive that cannot be opened (missing, truncated: its
// directory lies at the end), holds no entry, holds an encrypted entry or fails any check
// is not ok. Never raises.
ArchiveCheck ReadArchive(const std::filesystem::path& archive, ArchiveSink* sink = nullptr);

}  // namespace datapaths
