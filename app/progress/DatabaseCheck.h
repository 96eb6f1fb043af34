// A first look at the databases of both locations before the conversion touches any.
//
// A file that SQLite cannot read (not a database, cut short, damaged) would otherwise fail
// each step with a bare result code, or with "table[...] not exists.", and leave the 2018
// databases half converted by the steps that read nothing old. Only the databases that the
// whole conversion needs stop it: the old game15.db and every 2018 database the plan
// writes. Any other (extrapp.db, which is only backed up; the old icon15.db and ksafe.db,
// whose steps fail alone) is named in the log, and the run goes on.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace datapaths {
class GameDBPath;
}

namespace app::progress {

// Empty when `db` opens read-only and passes SQLite's quick check; otherwise the problem
// in SQLite's words. Waits for a lock as long as the steps would (the layer's busy timeout).
std::string DatabaseProblem(const std::filesystem::path& db);

// Checks every recorded "*.db" file of `location` that exists. A problem in a file whose
// plain name is in `needed` is logged as an error and makes the result false; a problem in
// any other file is logged as a warning that names the file, and leaves the result alone.
bool DatabasesReadable(const datapaths::GameDBPath& location, const std::set<std::wstring>& needed);

// The plain names that stop a run when unreadable, on the old and on the new side.
const std::set<std::wstring>& NeededOldDatabases();
const std::set<std::wstring>& NeededNewDatabases();

}  // namespace app::progress
