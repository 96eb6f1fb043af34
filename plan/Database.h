// Opening the databases that the plan's callables work on.
#pragma once

#include <filesystem>

#include "sqlite/CppSQLite3DB.h"
#include "text/PathText.h"

namespace plan {

// Opens read-write, creating a missing file, with the layer's 60-second busy timeout.
inline void OpenDatabase(sqlite::CppSQLite3DB& db, const std::filesystem::path& path) {
    db.open(text::PathToUtf8(path).c_str());
}

}  // namespace plan
