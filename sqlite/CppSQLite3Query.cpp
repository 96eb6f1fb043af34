/*
 * Forward-only cursor over a statement that has already been stepped once. It either owns the
 * handle, when made by CppSQLite3DB::query, and finalizes it, or borrows it, when made by
 * CppSQLite3Statement::query, and leaves it to that statement. Each column accessor checks the
 * index against the column count taken at construction. next steps the statement and sets atEnd_
 * on SQLITE_DONE; after an error the pointer is dropped, so any later call raises the null-machine
 * error. Moves hand the handle over and leave the source empty.
 */
#include "sqlite/CppSQLite3Query.h"

#include <string>

#include <sqlite3.h>

#include <strings.h>

#include <utility>

#include "sqlite/CppSQLite3Exception.h"

namespace sqlite {

CppSQLite3Query::CppSQLite3Query() = default;

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement)
    : db_(db), stmt_(stmt), atEnd_(atEnd), columnCount_(sqlite3_column_count(stmt)), ownsStatement_(ownsStatement) {}

// The source keeps its ownership flag but loses the handle, so its finish does nothing.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      atEnd_(other.atEnd_),
      columnCount_(other.columnCount_),
      ownsStatement_(other.ownsStatement_) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
    if (this != &other) {
        // Any handle held now is finalized first; an error is swallowed because the operator is
        // noexcept.
        try { finish(); } catch (...) {}
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        atEnd_ = other.atEnd_;
        columnCount_ = other.columnCount_;
        ownsStatement_ = other.ownsStatement_;
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    // An error from finalizing is swallowed because a throwing destructor would end the program.
    try { finish(); } catch (...) {}
}

void CppSQLite3Query::checkStatement() const {
    if (!stmt_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
}

void CppSQLite3Query::checkIndex(int i) const {
    checkStatement();
    if (i < 0 || i >= columnCount_) throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
}

int CppSQLite3Query::columnIndex(const char* name) const {
    checkStatement();
    if (name) {
        for (int i = 0; i < columnCount_; ++i) {
            const char* col = sqlite3_column_name(stmt_, i);
            // strcasecmp ignores ASCII case only; for example, asking for "ID" among the columns
            // "Id" and "name" gives 0.
            if (col && strcasecmp(col, name) == 0) return i;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested",
                              std::string("no such column: ") + (name ? name : "(null)"));
}

const char* CppSQLite3Query::columnName(int i) const {
    checkIndex(i);
    return sqlite3_column_name(stmt_, i);
}

int CppSQLite3Query::columnType(int i) const {
    checkIndex(i);
    return sqlite3_column_type(stmt_, i);
}

const char* CppSQLite3Query::text(int i) const {
    checkIndex(i);
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
}

double CppSQLite3Query::doubleValue(int i) const {
    checkIndex(i);
    return sqlite3_column_double(stmt_, i);
}

long long CppSQLite3Query::int64Value(int i) const {
    checkIndex(i);
    return sqlite3_column_int64(stmt_, i);
}

const unsigned char* CppSQLite3Query::blob(int i, int& length) const {
    checkIndex(i);
    // The blob pointer is fetched before the byte count, the order SQLite asks for because the
    // count call can convert the value.
    const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
    length = sqlite3_column_bytes(stmt_, i);
    return bytes;
}

const char* CppSQLite3Query::textOr(int i, const char* fallback) const {
    // columnType validates i first, so a bad index throws instead of returning the fallback.
    return columnType(i) == SQLITE_NULL ? fallback : text(i);
}

int CppSQLite3Query::intOr(int i, int fallback) const {
    return columnType(i) == SQLITE_NULL ? fallback : sqlite3_column_int(stmt_, i);
}

void CppSQLite3Query::next() {
    checkStatement();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        atEnd_ = true;
    } else if (rc != SQLITE_ROW) {
        // An owned statement is finalized, but a borrowed one is only reset so that its
        // CppSQLite3Statement can run it again; either call yields the step's error code.
        int code = ownsStatement_ ? sqlite3_finalize(stmt_) : sqlite3_reset(stmt_);
        stmt_ = nullptr;
        throw CppSQLite3Exception(code, sqlite3_errmsg(db_));
    }
}

void CppSQLite3Query::finish() {
    if (stmt_ && ownsStatement_) {
        int rc = sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        // The pointer is cleared before throwing so that the destructor's later finish cannot
        // finalize it a second time.
        if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, sqlite3_errmsg(db_));
    }
}

}  // namespace sqlite
