// A table step's copy said in SQL: SQLite moves the rows itself, on the target connection,
// with the old database attached read-only and one `REPLACE INTO … SELECT` in one
// transaction. The step's rules become SQL: a missing value is the target column's default,
// an empty one takes its fallback column's value, the row filter reads the old tables, a row
// with nothing to write is left out and counted (fv_skip), converters run as fv_convert.
//
// The text rule: a column whose first rows often hold text that needs it goes through
// fv_text value by value; the other columns are checked once per row (fv_row), and a row
// that needs the rule is written in its place by a second statement (see RowRule). When
// the first rows are the whole table, a column none of whose values needs the rule is
// copied as it stands.
#pragma once

#include <cstdint>
#include <optional>

#include "migration/IDBMigration.h"
#include "migration/NoCase.h"

namespace sqlite {
class CppSQLite3DB;
}

namespace migration {

class DBMigrTable;

// How a copy in SQL applies the text rule: as the first rows suggest (the default), or one
// way on every column without a converter, whatever the rows hold: the row check or
// fv_text. Results are the same every way; the others are for tests that compare them.
// Process-wide.
enum class TextRuleWay { Sampled, RowCheckEverywhere, EveryValueEverywhere };
void SetTextRuleWay(TextRuleWay way);

// Copies `step`'s rows into `target` (open on the step's target database, whose table has
// the columns of `catalogue`) and fills step.rowCounts. Nothing, and nothing written, when the step's
// rules cannot be said in SQL or the statement failed: the row loop then writes the rows,
// or fails on the same row, as it always does.
std::optional<std::uint32_t> CopyTableInSql(DBMigrTable& step, sqlite::CppSQLite3DB& target,
                                            const NoCaseMap<ColumnEntry>& catalogue);

}  // namespace migration
