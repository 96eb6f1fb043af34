// A first look at every database of both locations before the conversion touches any.
//
// A file that SQLite cannot read (not a database, cut short, damaged) would otherwise fail
// each step with a bare result code, or with "table[...] not exists.", and leave the 2018
// databases half converted by the steps that read nothing old.
#pragma once

#include <filesystem>
#include <string>

namespace datapaths {
class GameDBPath;
}

namespace app::progress {

// Empty when `db` opens read-only and passes SQLite's quick check; otherwise the problem
// in SQLite's words. Waits for a lock as long as the steps would (the layer's busy timeout).
std::string DatabaseProblem(const std::filesystem::path& db);

// Checks every recorded "*.db" file of `location` that exists; logs each problem with the
// file's path. True when none has one.
bool DatabasesReadable(const datapaths::GameDBPath& location);

}  // namespace app::progress
