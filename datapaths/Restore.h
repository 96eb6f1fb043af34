// Putting the files of a backup archive (GameDBPath::Backup of the 2018 location) back into
// the config folder it was made of.
//
// The archive is checked completely before anything changes, and extracted to temporary
// names beside the targets (checked once more while it is read) before the first target is
// replaced; a damaged archive therefore changes nothing. The caller stops the services that
// hold the databases open. Not thread-safe for the same folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "datapaths/BackupCheck.h"

namespace datapaths {

// Whether `archive` can be restored: readable with every entry's CRC right, each entry
// named as one of the 2018 location's files (a plain name: nothing outside the folder can
// be written), and the five databases that location requires all present.
ArchiveCheck CheckRestorable(const std::filesystem::path& archive);

struct RestoredFile {
    std::string name;    // the entry, which is the file's name in the folder
    bool ok = false;
    std::string error;   // why not; empty when ok
};

struct RestoreResult {
    bool extracted = false;           // every entry reached its temporary file
    std::string error;                // why not; nothing in the folder changed then
    std::vector<RestoredFile> files;  // one per entry, in archive order, once extracted
};

// Restores every entry of `archive` into `folder`: extracts all of them to
// "<name>.restoring", then, one by one, removes the journal files a database left behind
// ("-journal", "-wal", "-shm": they belong to the replaced file, and SQLite would apply
// them to the restored one), gives the temporary file the permissions of the file it
// replaces and renames it into place. Logs each file. A file that cannot be put in place
// is reported and its temporary file removed; the others still go on.
RestoreResult RestoreArchive(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace datapaths
