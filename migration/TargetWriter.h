// How a step writes its rows to the target connection.
//
// Unbatched, every row prepares, runs and finalizes its own statement in autocommit mode.
// Batched (IDBMigration::WriteBatching), the rows run inside one transaction and the
// statements are kept by their text for reuse: a step whose rows leave out missing values
// switches between a few column lists, and compiling each row's statement anew cost more
// than writing it. WriteRows hides the difference: in
// both modes a step that fails on a row leaves exactly the rows before it written, and a
// step that succeeds leaves every row written. Used by one thread, inside one Migrate.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "sqlite/CppSQLite3Statement.h"

namespace sqlite {
class CppSQLite3DB;
}

namespace migration {

class TargetWriter {
public:
    TargetWriter(sqlite::CppSQLite3DB& db, bool batched, bool replaying = false);
    TargetWriter(const TargetWriter&) = delete;
    TargetWriter& operator=(const TargetWriter&) = delete;
    // Rolls back a transaction that neither Commit nor KeepWritten ended.
    ~TargetWriter();

    // The statement for `sql`, ready to bind every parameter. Valid until the next Prepare.
    sqlite::CppSQLite3Statement& Prepare(const std::string& sql);
    // Runs the statement last prepared; returns its changed-row count.
    int Execute();

    // Ends the transaction with the rows written. False when the commit failed and the rows
    // were rolled back instead.
    bool Commit() noexcept;
    // After a failure: commits the rows written so far. False when they are gone because
    // SQLite rolled the transaction back itself (a full disk, an I/O error, a ROLLBACK
    // raised by a trigger) or the commit failed.
    bool KeepWritten() noexcept;

    // True while rows written before are being written again; warnings are not repeated.
    bool replaying() const { return replaying_; }

private:
    void RollBack() noexcept;
    void DropStatements() noexcept;

    sqlite::CppSQLite3DB& db_;
    bool batched_;
    bool replaying_;
    bool inTransaction_ = false;
    sqlite::CppSQLite3Statement statement_;                   // unbatched: this row's statement
    std::map<std::string, sqlite::CppSQLite3Statement> cache_;  // batched: by SQL text, at most kCacheSize
    sqlite::CppSQLite3Statement* current_ = nullptr;           // the one Prepare returned last
    static constexpr size_t kCacheSize = 32;
};

constexpr std::uint64_t kAllUnits = std::numeric_limits<std::uint64_t>::max();

// Writes the rows of one step. `write` writes at most `limit` units (a unit is one source
// row or record, whether it writes or is skipped), raising `done` after each finished one,
// and returns the step's count. It must be repeatable: when a batched transaction is lost,
// the finished units are written again unbatched, and a failure is then raised as before.
using UnitWriter = std::function<std::uint32_t(TargetWriter& writer, std::uint64_t limit, std::uint64_t& done)>;
std::uint32_t WriteRows(sqlite::CppSQLite3DB& target, const UnitWriter& write);

}  // namespace migration
