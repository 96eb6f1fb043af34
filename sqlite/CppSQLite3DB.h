// A connection to one SQLite database file.
//
// Opened read-write, created when missing, in serialized mode, with a 60-second busy
// timeout so that a lock held by a still-running service is waited for. Every failure is
// raised as CppSQLite3Exception. One thread uses a connection for its whole life; queries
// and statements made from it must be destroyed before it.
#pragma once

#include <string>

#include "sqlite/CppSQLite3Query.h"
#include "sqlite/CppSQLite3Statement.h"

struct sqlite3;

namespace sqlite {

class CppSQLite3DB {
public:
    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    void open(const char* utf8Path);
    // Opens an existing file without creating it; for readers that must not leave an empty
    // database behind when the file is missing.
    void openExisting(const char* utf8Path, bool readOnly);
    // Opens a private temporary database of its own, removed when it closes: SQLite keeps it in
    // its bounded page cache and spills it to a temporary file beyond that. It keeps no
    // journal, so nothing written in it can be rolled back: for data a step sets aside.
    void openScratch();
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // Runs one or more statements; returns sqlite3_changes of the last one.
    int exec(const char* sql);
    CppSQLite3Query query(const char* sql);
    // Column 0 of the first row read as a decimal integer (strtol rules, NULL reads as 0); a
    // number beyond the 32-bit range reads as the nearest end of it.
    int scalar(const char* sql);
    CppSQLite3Statement prepare(const char* sql);

    int busyTimeoutMs() const { return busyTimeoutMs_; }
    void setBusyTimeoutMs(int ms) { busyTimeoutMs_ = ms; }
    sqlite3* handle() const { return db_; }

private:
    void openWithFlags(const char* utf8Path, int flags);
    void checkDB() const;

    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 60000;
    bool throwOnExecError_ = true;
};

}  // namespace sqlite
