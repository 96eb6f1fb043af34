// A prepared statement with parameters (indexes start at 1). Owns its statement handle,
// borrows the connection. Not thread-safe; destroy it before its connection.
#pragma once

#include <cstdint>

#include "sqlite/CppSQLite3Query.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class CppSQLite3Statement {
public:
    CppSQLite3Statement();
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    // Every bind copies its value into SQLite.
    void bind(int i, const char* utf8);
    void bind(int i, int value);
    void bind(int i, std::int64_t value);
    void bind(int i, double value);
    void bind(int i, const unsigned char* bytes, int length);
    void bindNull(int i);

    // Runs the statement once; returns the changed-row count and leaves it reset for reuse.
    int execute();
    // Runs the first step; the query borrows the statement.
    CppSQLite3Query query();
    // Makes the statement ready to run again with new bindings; bindings are kept.
    void reset();
    void clearBindings();
    void finish();

    bool isOpen() const { return stmt_ != nullptr; }
    // Hands the statement handle to the caller, who must finalize it.
    sqlite3_stmt* release() noexcept;

private:
    void checkDB() const;
    void checkStatement() const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace sqlite
