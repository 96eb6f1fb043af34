/*
 * Owns one prepared statement handle on a borrowed connection, as returned by
 * CppSQLite3DB::prepare. Parameters are bound by 1-based index. execute steps once for statements
 * that return no rows and then resets. query steps once and returns a CppSQLite3Query that borrows
 * the handle, so the statement must outlive that query and must not be reset or finished while it
 * is being read. release hands the handle away, which is how CppSQLite3DB::query gives its query
 * sole ownership.
 */
#include "sqlite/CppSQLite3Statement.h"

#include <sqlite3.h>

#include <utility>

#include "sqlite/CppSQLite3Exception.h"

namespace sqlite {

CppSQLite3Statement::CppSQLite3Statement() = default;

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

// Only the handle is exchanged; db_ is copied because the connection is borrowed, not owned.
CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
    if (this != &other) {
        // The handle held now is finalized first, with errors swallowed because the operator is
        // noexcept.
        try { finish(); } catch (...) {}
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
    try { finish(); } catch (...) {}
}

void CppSQLite3Statement::checkDB() const {
    if (!db_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
}

void CppSQLite3Statement::checkStatement() const {
    if (!stmt_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Statement::bind(int i, const char* utf8) {
    checkStatement();
    // A length of -1 reads up to the terminating NUL; SQLITE_TRANSIENT makes SQLite copy the text
    // before bind returns, so the caller's buffer may go away afterwards.
    int rc = sqlite3_bind_text(stmt_, i, utf8, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding string param");
}

void CppSQLite3Statement::bind(int i, int value) {
    checkStatement();
    int rc = sqlite3_bind_int(stmt_, i, value);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int param");
}

void CppSQLite3Statement::bind(int i, std::int64_t value) {
    checkStatement();
    int rc = sqlite3_bind_int64(stmt_, i, static_cast<sqlite3_int64>(value));
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding int64 param");
}

void CppSQLite3Statement::bind(int i, double value) {
    checkStatement();
    int rc = sqlite3_bind_double(stmt_, i, value);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding double param");
}

void CppSQLite3Statement::bind(int i, const unsigned char* bytes, int length) {
    checkStatement();
    // length counts bytes, and the bytes are copied just as the text bind copies its text.
    int rc = sqlite3_bind_blob(stmt_, i, bytes, length, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding blob param");
}

void CppSQLite3Statement::bindNull(int i) {
    checkStatement();
    int rc = sqlite3_bind_null(stmt_, i);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, "Error binding NULL param");
}

int CppSQLite3Statement::execute() {
    checkDB();
    checkStatement();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        // sqlite3_changes is read before the reset, straight after the step that made the changes.
        int changes = sqlite3_changes(db_);
        rc = sqlite3_reset(stmt_);
        if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
        return changes;
    }
    // Any step result other than SQLITE_DONE, a returned row included, ends here; the reset leaves
    // the statement ready for another run, and its result is the code reported.
    rc = sqlite3_reset(stmt_);
    throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

CppSQLite3Query CppSQLite3Statement::query() {
    checkDB();
    checkStatement();
    int rc = sqlite3_step(stmt_);
    // The last argument false marks the handle as borrowed, so the query never finalizes it.
    if (rc == SQLITE_DONE) return CppSQLite3Query(db_, stmt_, true, false);
    if (rc == SQLITE_ROW) return CppSQLite3Query(db_, stmt_, false, false);
    rc = sqlite3_reset(stmt_);
    throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

void CppSQLite3Statement::reset() {
    checkStatement();
    int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
}

void CppSQLite3Statement::clearBindings() {
    checkStatement();
    // Sets every parameter back to NULL; unlike reset, it does not rewind the statement.
    sqlite3_clear_bindings(stmt_);
}

sqlite3_stmt* CppSQLite3Statement::release() noexcept { return std::exchange(stmt_, nullptr); }

void CppSQLite3Statement::finish() {
    if (stmt_) {
        int rc = sqlite3_finalize(stmt_);
        // The handle is cleared before the throw so that a later finish, such as the destructor's,
        // does nothing.
        stmt_ = nullptr;
        if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    }
}

}  // namespace sqlite
