// Old text on its way into a new database: every TEXT value read from an old database is
// bound as UTF-8. Old installations hold code page 936 (GBK) and UTF-8 in the same kinds of
// fields; ASCII and UTF-8 stay as they are, GBK is converted, and a value that is neither
// keeps its bytes (nothing is lost), counted per column so that the step can say so once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace migration {

class TextRule {
public:
    // `table` names the old table in the warning.
    explicit TextRule(std::string table);
    TextRule(const TextRule&) = delete;
    TextRule& operator=(const TextRule&) = delete;

    // The UTF-8 form of `value`, read from `column`. The result views `value` itself when it
    // needs no conversion or cannot be converted, else `buffer`.
    std::string_view Apply(std::string_view value, std::string_view column, std::string& buffer);
    std::string ApplyCopy(std::string_view value, std::string_view column);

    // Registers fv_text(value, column number) on `db`: NULL and a zero-length blob give NULL
    // (a missing value), a TEXT value its UTF-8 form, anything else itself; `columns` names the
    // column numbers in the warning. Also fv_skip(), which counts a row left out and gives 0.
    // The rule must outlive the registration (the connection, or Unregister).
    void Register(sqlite3* db, std::vector<std::string> columns);
    static void Unregister(sqlite3* db);

    // True when fv_text gives `value` back as it is: NULL, a number, a blob that is not
    // empty, ASCII or UTF-8 text.
    static bool PassesUnchanged(::sqlite3_value* value);
    // The same of values[i] for each i of `which` (ascending) below `count`: fv_row's check,
    // here so that the check of each value is compiled into its loop.
    static bool AllPassUnchanged(::sqlite3_value** values, int count, const std::vector<int>& which);

    std::uint64_t skippedRows() const { return skippedRows_; }
    // Forgets what was counted: a step that writes its rows again counts them again.
    void Reset();
    // One warning naming the table and each column with the count of values kept as they
    // were; nothing when every value converted.
    void LogKept() const;

private:
    static void TextFunction(::sqlite3_context* context, int argc, ::sqlite3_value** argv);
    static void SkipFunction(::sqlite3_context* context, int argc, ::sqlite3_value** argv);

    std::string table_;
    std::map<std::string, std::uint64_t> kept_;  // column -> values kept as they were
    std::vector<std::string> columns_;
    std::vector<std::uint64_t> keptByNumber_;
    std::vector<char> converted_;  // fv_text's conversions, reused
    std::uint64_t skippedRows_ = 0;
};

}  // namespace migration
