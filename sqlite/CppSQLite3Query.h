// A forward-only result set, positioned on its first row (or at its end) when created.
// Not thread-safe: a query belongs to the thread of its connection. Must be destroyed
// before the connection it borrows.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class CppSQLite3Query {
public:
    CppSQLite3Query();
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    int columnCount() const { return columnCount_; }
    // First column whose name equals `name` ignoring ASCII case; raises 1000 when none does.
    int columnIndex(const char* name) const;
    const char* columnName(int i) const;
    int columnType(int i) const;          // SQLITE_INTEGER .. SQLITE_NULL
    const char* text(int i) const;        // UTF-8; null for a NULL value
    double doubleValue(int i) const;
    long long int64Value(int i) const;
    const unsigned char* blob(int i, int& length) const;  // null for an empty blob
    const char* textOr(int i, const char* fallback) const;
    int intOr(int i, int fallback) const;

    bool atEnd() const { return atEnd_; }
    void next();
    // Finalizes an owned statement; a borrowed one is left to its CppSQLite3Statement.
    void finish();

private:
    void checkStatement() const;
    void checkIndex(int i) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    bool atEnd_ = true;
    int columnCount_ = 0;
    bool ownsStatement_ = false;
};

}  // namespace sqlite
