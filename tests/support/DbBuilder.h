// One SQLite database file for a test, set up and read back in a few lines:
//
//   DbBuilder old(dir / "old/data/game15.db");
//   old.Exec("CREATE TABLE t(a,b); INSERT INTO t VALUES(1,NULL);");
//   EXPECT_EQ(old.Select("SELECT a,b FROM t"), Rows{"1|NULL"});
//
// Each call opens and closes its own connection, so the file is free while a step runs.
// Failures raise sqlite::CppSQLite3Exception.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

using Rows = std::vector<std::string>;

class DbBuilder {
public:
    // Creates the folders and an empty database at `file`.
    explicit DbBuilder(std::filesystem::path file);

    // Runs one or more statements.
    DbBuilder& Exec(const std::string& sql);

    const std::filesystem::path& file() const { return file_; }
    // The path as UTF-8 text, the form the steps take.
    std::string path() const { return file_.string(); }

    // Every row of `select`, its values joined with '|': NULL as "NULL", a blob as x'hex',
    // anything else as SQLite's text of it.
    Rows Select(const std::string& select) const;
    // The first value of the first row, in the form Select uses; "" when there is no row.
    std::string Value(const std::string& select) const;

private:
    std::filesystem::path file_;
};

}  // namespace testsupport
