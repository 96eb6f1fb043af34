// The text rule once per row instead of once per value, for the columns whose old text is
// mostly ASCII or UTF-8 already.
//
// A table copy in SQL checks each row with fv_row(v1, ..., vn): the row's rowid and its
// checked values, or every value of the row. When no checked value needs the rule, fv_row
// gives 1 and the copy writes the row as it stands. Otherwise fv_row writes the row itself,
// at once, through a second statement on the same connection that applies the rule to every
// value (reading the row again by its rowid, or from fv_row's values), and gives 0, so the
// copy leaves it out. The row is written in its place among the others, so where rows share
// a key, REPLACE keeps the same one as a copy that applies the rule to every value.
#pragma once

#include <cstdint>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace migration {

class RowRule {
public:
    // `writer` (borrowed) writes one row from the parameters ?1..?n, the first `bound` values
    // fv_row receives, in order; `checked[i]`: whether fv_row checks its value i.
    RowRule(sqlite3_stmt* writer, std::vector<bool> checked, int bound);
    RowRule(const RowRule&) = delete;
    RowRule& operator=(const RowRule&) = delete;

    // Registers fv_row on `db`; the rule must outlive the registration.
    void Register(sqlite3* db);
    static void Unregister(sqlite3* db);

    // Rows fv_row wrote itself.
    std::uint64_t rowsWritten() const { return rowsWritten_; }

private:
    static void RowFunction(::sqlite3_context* context, int argc, ::sqlite3_value** argv);

    sqlite3_stmt* writer_;
    std::vector<int> checked_;  // the numbers of the checked values, ascending
    int bound_;
    std::uint64_t rowsWritten_ = 0;
};

}  // namespace migration
