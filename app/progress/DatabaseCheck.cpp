/*
 * Finds which SQLite files in a location cannot be read before any conversion step touches them.
 * DatabaseProblem opens one file, runs a trivial query and a one-row quick check, and turns any
 * SQLite exception into its message. DatabasesReadable applies it to each existing ".db" file the
 * location records. A file whose name is in the `needed` set makes the result false, while a
 * problem in any other file is only logged. The two fixed name sets pick which files are needed on
 * the old and on the new side.
 */
#include "app/progress/DatabaseCheck.h"

#include <system_error>

#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/PathText.h"

namespace app::progress {

std::string DatabaseProblem(const std::filesystem::path& db) {
    try {
        sqlite::CppSQLite3DB connection;
        connection.openExisting(text::PathToUtf8(db).c_str(), true);
        // exec words a failure in full; a failed prepare would give only the result code.
        connection.exec("SELECT count(*) FROM sqlite_master;");
        sqlite::CppSQLite3Query check = connection.query("PRAGMA quick_check(1);");
        // quick_check(1) returns at most one row: "ok", or the first problem found; a query with
        // no row is reported as "no verdict".
        const char* verdict = check.atEnd() ? nullptr : check.text(0);
        const std::string text = verdict ? verdict : "no verdict";
        // An empty string is the only sign of a healthy file, so the text "ok" must not reach the
        // caller.
        return text == "ok" ? std::string() : text;
    } catch (const sqlite::CppSQLite3Exception& e) {
        return e.message();
    }
}

bool DatabasesReadable(const datapaths::GameDBPath& location, const std::set<std::wstring>& needed) {
    bool readable = true;
    for (const auto& [name, file] : location.Files()) {
        std::error_code ec;
        // Files of another extension, and files that are missing or not regular, are skipped; the
        // error code is ignored, so a file that cannot be examined counts as absent.
        if (file.extension() != ".db" || !std::filesystem::is_regular_file(file, ec)) continue;
        const std::string problem = DatabaseProblem(file);
        if (problem.empty()) continue;
        // The needed set is matched against the map's key, not against the file's path.
        if (needed.contains(name)) {
            logging::error("database '{}' cannot be converted: {}.", text::PathToUtf8(file), problem);
            // The loop goes on after a needed file fails, so every problem is logged in one pass.
            readable = false;
        } else {
            logging::warn("database '{}' cannot be read: {}; the steps that use it will fail.", text::PathToUtf8(file),
                          problem);
        }
    }
    return readable;
}

const std::set<std::wstring>& NeededOldDatabases() {
    static const std::set<std::wstring> names = {L"game15.db"};
    return names;
}

const std::set<std::wstring>& NeededNewDatabases() {
    static const std::set<std::wstring> names = {L"ksafe.db", L"vxdiskless.db", L"vxgamemgr.db", L"vxpudisk.db",
                                                 L"vxservice.db"};
    return names;
}

}  // namespace app::progress
