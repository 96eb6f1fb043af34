/*
 * Each DbBuilder method opens its own connection to file_ and lets it close when the method
 * returns. Select and Value step a query and turn each column into text through Render.
 */
#include "tests/support/DbBuilder.h"

#include <sqlite3.h>

#include <cstdio>

#include "sqlite/CppSQLite3DB.h"

namespace testsupport {
namespace {

// Gives "NULL" for NULL, x'..' with two lowercase hex digits per byte for a blob (bytes 1 and 2
// give x'0102'), and SQLite's text for anything else.
std::string Render(const sqlite::CppSQLite3Query& query, int i) {
    switch (query.columnType(i)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_BLOB: {
            int length = 0;
            const unsigned char* bytes = query.blob(i, length);
            std::string hex = "x'";
            // Two hex digits plus the terminator snprintf writes.
            char digits[3];
            for (int k = 0; k < length; ++k) {
                std::snprintf(digits, sizeof digits, "%02x", bytes[k]);
                hex += digits;
            }
            return hex + "'";
        }
        default:
            return query.text(i);
    }
}

}  // namespace

DbBuilder::DbBuilder(std::filesystem::path file) : file_(std::move(file)) {
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path());
    sqlite::CppSQLite3DB db;
    // Opening creates the empty database file; the connection closes at the end of the
    // constructor.
    db.open(file_.c_str());
}

DbBuilder& DbBuilder::Exec(const std::string& sql) {
    sqlite::CppSQLite3DB db;
    db.open(file_.c_str());
    db.exec(sql.c_str());
    return *this;
}

Rows DbBuilder::Select(const std::string& select) const {
    sqlite::CppSQLite3DB db;
    db.open(file_.c_str());
    Rows rows;
    for (sqlite::CppSQLite3Query query = db.query(select.c_str()); !query.atEnd(); query.next()) {
        std::string row;
        for (int i = 0; i < query.columnCount(); ++i) {
            if (i > 0) row += '|';
            row += Render(query, i);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string DbBuilder::Value(const std::string& select) const {
    sqlite::CppSQLite3DB db;
    db.open(file_.c_str());
    sqlite::CppSQLite3Query query = db.query(select.c_str());
    // Gives "" when there is no row or no column, and otherwise the first value in Render's form.
    return query.atEnd() || query.columnCount() == 0 ? std::string() : Render(query, 0);
}

}  // namespace testsupport
