// The error the migration steps raise for problems they detect themselves (a missing
// table, a target table without columns). SQLite failures travel separately as
// sqlite::CppSQLite3Exception.
#pragma once

#include <stdexcept>
#include <string>

namespace migration {

class MigrationError : public std::runtime_error {
public:
    // what() is "Migration error: <detail>", or "Migration error" for an empty detail.
    explicit MigrationError(const std::string& detail, int code = 0);

    // Always 0 for the errors raised in this system.
    int code() const noexcept { return code_; }

private:
    int code_;
};

}  // namespace migration
