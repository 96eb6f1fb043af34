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

// The archive of this run's backup of `folder`: the one GameDBPath::Backup last made for
// it in this process, else the name it tries first, "<folder name>-backup<run timestamp>.zip"
// inside `folder` (a trailing separator of the folder does not count as its name).
std::filesystem::path BackupArchivePath(const std::filesystem::path& folder);

// Creates the empty file of a new backup archive of `folder` without replacing anything:
// "<folder name>-backup<run timestamp>.zip", or, when an archive of that name exists (a run
// started in the same second), "...-backup<run timestamp>-2.zip", "-3" and so on; every
// such name is one a restore accepts. Remembers it for BackupArchivePath. Returns an empty
// path when no file could be created (anything but a file holding the name, no rights),
// with `firstName` set to the name tried first.
std::filesystem::path CreateBackupArchiveFile(const std::filesystem::path& folder, std::filesystem::path& firstName);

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
