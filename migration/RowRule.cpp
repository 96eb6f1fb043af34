/*
 * Implements fv_row: each call either passes the row back to the copy (1) or writes it through the
 * borrowed writer and counts it (0), with this rule found again as the function's user data.
 */
#include "migration/RowRule.h"

#include <sqlite3.h>

#include <cstddef>
#include <utility>

#include "migration/TextRule.h"

namespace migration {

RowRule::RowRule(sqlite3_stmt* writer, std::vector<bool> checked, int bound) : writer_(writer), bound_(bound) {
    // Keeps the indexes of set flags: {false,true,true} gives checked_ {1,2}.
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (checked[i]) checked_.push_back(static_cast<int>(i));
}

void RowRule::RowFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* rule = static_cast<RowRule*>(sqlite3_user_data(context));
    if (TextRule::AllPassUnchanged(argv, argc, rule->checked_)) {
        sqlite3_result_int(context, 1);
        return;
    }
    sqlite3_stmt* writer = rule->writer_;
    sqlite3_reset(writer);
    // Binds at most bound_ values to ?1..?n; any further values serve only the check.
    for (int i = 0; i < argc && i < rule->bound_; ++i) sqlite3_bind_value(writer, i + 1, argv[i]);
    const int rc = sqlite3_step(writer);
    if (rc != SQLITE_DONE) {
        // The copy fails with the row's own error; the step then writes its rows one by one.
        sqlite3* db = sqlite3_db_handle(writer);
        sqlite3_result_error(context, sqlite3_errmsg(db), -1);
        // The extended code lets the copy's failure carry the writer's real cause.
        sqlite3_result_error_code(context, sqlite3_extended_errcode(db));
        sqlite3_reset(writer);
        return;
    }
    // sqlite3_changes counts only this step's inserted row, not rows a REPLACE deleted.
    rule->rowsWritten_ += static_cast<std::uint64_t>(sqlite3_changes(sqlite3_db_handle(writer)));
    sqlite3_reset(writer);
    sqlite3_result_int(context, 0);
}

void RowRule::Register(sqlite3* db) {
    // Arity -1 lets one registration take any number of values.
    sqlite3_create_function_v2(db, "fv_row", -1, SQLITE_UTF8, this, &RowFunction, nullptr, nullptr, nullptr);
}

void RowRule::Unregister(sqlite3* db) {
    // Null callbacks remove fv_row from the connection.
    sqlite3_create_function_v2(db, "fv_row", -1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace migration
