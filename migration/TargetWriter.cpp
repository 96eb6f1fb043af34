/*
 * WriteRows picks the mode from IDBMigration::WriteBatching and drives a UnitWriter through
 * Prepare and Execute. Unbatched, each row's statement is prepared, run and finished in autocommit
 * mode. Batched, the first Prepare opens a transaction, and statements are cached by their SQL
 * text until Commit, KeepWritten or the destructor ends it. A lost batch is written again on a
 * plain writer, so the target ends as an unbatched run would leave it.
 */
#include "migration/TargetWriter.h"

#include <sqlite3.h>

#include <exception>

#include "log/Log.h"
#include "migration/IDBMigration.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"

namespace migration {

TargetWriter::TargetWriter(sqlite::CppSQLite3DB& db, bool batched, bool replaying)
    : db_(db), batched_(batched), replaying_(replaying) {}

TargetWriter::~TargetWriter() {
    // Statements are released first so that none still holds the connection when the transaction
    // is rolled back.
    DropStatements();
    if (inTransaction_) RollBack();
}

void TargetWriter::DropStatements() noexcept {
    cache_.clear();
    statement_ = sqlite::CppSQLite3Statement();
    current_ = nullptr;
}

sqlite::CppSQLite3Statement& TargetWriter::Prepare(const std::string& sql) {
    if (!batched_) {
        statement_ = db_.prepare(sql.c_str());
        current_ = &statement_;
        return statement_;
    }
    if (!inTransaction_) {
        db_.exec("BEGIN");
        inTransaction_ = true;
    }
    auto found = cache_.find(sql);
    if (found != cache_.end()) {
        // A reused statement keeps the values bound for the previous row until they are cleared; a
        // parameter this row leaves unbound would otherwise carry the old value.
        found->second.clearBindings();
    } else {
        // A full cache is emptied all at once, and current_ is nulled because it may point into
        // the cleared map.
        if (cache_.size() >= kCacheSize) cache_.clear();
        current_ = nullptr;
        found = cache_.emplace(sql, db_.prepare(sql.c_str())).first;
    }
    current_ = &found->second;
    return *current_;
}

int TargetWriter::Execute() {
    const int changes = current_->execute();
    if (!batched_) statement_.finish();
    return changes;
}

bool TargetWriter::Commit() noexcept {
    DropStatements();
    if (!inTransaction_) return true;
    try {
        db_.exec("COMMIT");
        inTransaction_ = false;
        return true;
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::warn("commit of the written rows failed: {}", e.message());
    }
    RollBack();
    return false;
}

bool TargetWriter::KeepWritten() noexcept {
    if (!inTransaction_) return true;
    // Autocommit back on means SQLite has already rolled the transaction back itself, so the rows
    // written so far are gone.
    if (sqlite3_get_autocommit(db_.handle())) {
        inTransaction_ = false;
        DropStatements();
        return false;
    }
    return Commit();
}

void TargetWriter::RollBack() noexcept {
    inTransaction_ = false;
    // With no transaction open, ROLLBACK would only raise an error.
    if (sqlite3_get_autocommit(db_.handle())) return;
    try {
        db_.exec("ROLLBACK");
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::warn("rollback failed: {}", e.message());
    }
}

namespace {

// Writes the first `units` units again, one autocommitted statement each. The original
// failure is what the step reports, so a failure here is only logged.
void Replay(sqlite::CppSQLite3DB& target, const UnitWriter& write, std::uint64_t units) {
    if (units == 0) return;
    try {
        TargetWriter plain(target, false, true);
        std::uint64_t done = 0;
        write(plain, units, done);
    } catch (const std::exception& e) {
        logging::warn("rewriting the rows before the failure failed: {}", e.what());
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::warn("rewriting the rows before the failure failed: {}", e.message());
    } catch (...) {
        logging::warn("rewriting the rows before the failure failed: unknown error");
    }
}

}  // namespace

std::uint32_t WriteRows(sqlite::CppSQLite3DB& target, const UnitWriter& write) {
    std::uint64_t done = 0;
    if (!IDBMigration::WriteBatching()) {
        TargetWriter plain(target, false);
        return write(plain, kAllUnits, done);
    }
    std::uint32_t total = 0;
    {
        TargetWriter batched(target, true);
        try {
            total = write(batched, kAllUnits, done);
        } catch (...) {
            // Rows lost with the rollback are written again unbatched, up to `done`; the original
            // exception is rethrown either way.
            if (!batched.KeepWritten()) Replay(target, write, done);
            throw;
        }
        if (batched.Commit()) return total;
    }
    // The commit was lost: write everything again the plain way, failures included.
    TargetWriter plain(target, false, true);
    // done restarts at zero because every unit is written again from the first one.
    done = 0;
    return write(plain, kAllUnits, done);
}

}  // namespace migration
