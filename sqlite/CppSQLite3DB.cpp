/*
 * Wraps one SQLite connection handle. Every open variant goes through openWithFlags, which closes
 * any earlier handle, opens with the given flags and then applies the busy timeout. exec, query,
 * scalar and prepare each check first that a handle is open. query compiles through prepare and
 * passes the statement on to the CppSQLite3Query it returns, and scalar reads its value through
 * query. Each SQLite failure becomes a CppSQLite3Exception that carries the result code.
 */
#include "sqlite/CppSQLite3DB.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "sqlite/CppSQLite3Exception.h"

namespace sqlite {

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() { close(); }

void CppSQLite3DB::open(const char* utf8Path) {
    openWithFlags(utf8Path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
}

void CppSQLite3DB::openExisting(const char* utf8Path, bool readOnly) {
    openWithFlags(utf8Path, (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX);
}

void CppSQLite3DB::openScratch() {
    open("");
    // This runs after the open so that the journal setting applies to the scratch connection just
    // opened; if it fails, exec throws and the connection stays open.
    exec("PRAGMA journal_mode=OFF;");
}

void CppSQLite3DB::openWithFlags(const char* utf8Path, int flags) {
    // Closing first lets a connection be reopened without leaking the earlier handle.
    close();
    int rc = sqlite3_open_v2(utf8Path, &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message is read before sqlite3_close because its text belongs to the handle; SQLite
        // can hand back a handle even when opening fails, hence the close.
        CppSQLite3Exception error(rc, db_ ? sqlite3_errmsg(db_) : "");
        sqlite3_close(db_);
        db_ = nullptr;
        throw error;
    }
    // The timeout is read only here, so setBusyTimeoutMs takes effect at the next open.
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void CppSQLite3DB::close() {
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

void CppSQLite3DB::checkDB() const {
    if (!db_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

int CppSQLite3DB::exec(const char* sql) {
    checkDB();
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc == SQLITE_OK) return sqlite3_changes(db_);
    if (!throwOnExecError_) {
        sqlite3_free(error);
        return rc;
    }
    CppSQLite3Exception e(rc, error);
    sqlite3_free(error);
    throw e;
}

CppSQLite3Query CppSQLite3DB::query(const char* sql) {
    checkDB();
    // release takes the handle out of the CppSQLite3Statement so that its destructor does not
    // finalize it; the query built below owns it instead (last argument true).
    sqlite3_stmt* stmt = prepare(sql).release();
    // Text with no statement in it (blank or only a comment) compiles to nothing.
    if (!stmt) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt, true, true);
    if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt, false, true);
    // For a statement from sqlite3_prepare_v2, finalizing after a failed step frees it and returns
    // that step's error code.
    rc = sqlite3_finalize(stmt);
    throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

int CppSQLite3DB::scalar(const char* sql) {
    CppSQLite3Query q = query(sql);
    if (q.atEnd() || q.columnCount() < 1) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
    const char* value = q.text(0);
    if (!value) return 0;
    // A count or id beyond the 32-bit range reads as the nearest end of it, never wrapped.
    const long long number = std::strtoll(value, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

CppSQLite3Statement CppSQLite3DB::prepare(const char* sql) {
    checkDB();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "", sqlite3_errmsg(db_));
    return CppSQLite3Statement(db_, stmt);
}

}  // namespace sqlite
