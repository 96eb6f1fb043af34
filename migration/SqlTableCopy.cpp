#include "migration/SqlTableCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "log/Log.h"
#include "migration/ConverterFunction.h"
#include "migration/DBMigrTable.h"
#include "migration/RowRule.h"
#include "migration/SqlText.h"
#include "migration/TextRule.h"
#include "sqlite/CppSQLite3DB.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace migration {
namespace {

// The schema name the old database is attached under for a copy in SQL.
constexpr const char* kOldSchema = "fv_old";

// A prepared statement on a raw connection; empty when `sql` does not compile.
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &prepared, nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        prepared = nullptr;
    }
    return Statement(prepared, &sqlite3_finalize);
}

// A read-only URI for ATTACH: the file must exist and is never written.
std::string ReadOnlyUri(std::string_view utf8Path) {
    std::string uri = "file:";
    for (unsigned char c : utf8Path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '.' || c == '_' || c == '~' || c == '-';
        if (plain)
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri + "?mode=ro";
}

// True when the attached old database holds a table (not a view) named `table`, ignoring
// ASCII case: a lookup in the schema SQLite has read, without a query.
bool OldTableExists(sqlite3* db, const std::string& table) {
    return sqlite3_table_column_metadata(db, kOldSchema, table.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr) == SQLITE_OK;
}

// Every table and view name of the attached old database: a row filter that names one of
// them must read the old table, as it does on the source connection.
std::vector<std::string> OldTableNames(sqlite3* db) {
    std::vector<std::string> names;
    const Statement list =
        Prepare(db, std::string("SELECT name FROM ") + kOldSchema +
                        ".sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (list && sqlite3_step(list.get()) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0));
        if (name) names.emplace_back(name);
    }
    return names;
}

// A name for the old table's own rowid that none of its columns shadows; nothing for a
// table without one (WITHOUT ROWID), or whose columns take all three names. A name that is
// no column reaches the rowid where the table has one, as the schema lookup says.
std::optional<std::string> RowidName(sqlite3* db, const std::string& table, const std::vector<std::string>& columns) {
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        const bool shadowed = std::any_of(columns.begin(), columns.end(), [&](const std::string& column) {
            return text::EqualsIgnoringAsciiCase(column, name);
        });
        if (shadowed) continue;
        if (sqlite3_table_column_metadata(db, kOldSchema, table.c_str(), name, nullptr, nullptr, nullptr, nullptr,
                                          nullptr) == SQLITE_OK)
            return name;
        return std::nullopt;
    }
    return std::nullopt;
}

// The old table's columns as SELECT * gives them, in order, and the one that is its rowid
// (one INTEGER PRIMARY KEY column that SQLite keeps as the rowid rather than in an index of
// its own): it only ever holds an integer.
struct OldColumns {
    std::vector<std::string> names;
    std::optional<std::string> rowidColumn;
};

std::optional<OldColumns> ReadOldColumns(sqlite3* db, const std::string& table) {
    const std::string literal = "'" + EscapeLiteral(table) + "'";
    OldColumns columns;
    std::optional<std::string> key;
    int keys = 0;
    // table_xinfo, not table_info: generated columns are in SELECT * as well; a virtual
    // table's hidden ones (hidden=1) are not.
    const Statement info = Prepare(db, std::string("PRAGMA ") + kOldSchema + ".table_xinfo(" + literal + ")");
    if (!info) return std::nullopt;
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2));
        if (sqlite3_column_int(info.get(), 6) == 1) continue;
        columns.names.emplace_back(name ? name : "");
        if (sqlite3_column_int(info.get(), 5) <= 0) continue;
        ++keys;
        if (name && type && text::EqualsIgnoringAsciiCase(type, "INTEGER")) key = name;
    }
    if (columns.names.empty()) return std::nullopt;
    if (keys != 1 || !key) return columns;
    // A key kept in an index (WITHOUT ROWID, or INTEGER PRIMARY KEY DESC) is not the rowid.
    const Statement indexes = Prepare(db, std::string("PRAGMA ") + kOldSchema + ".index_list(" + literal + ")");
    if (!indexes) return columns;
    while (sqlite3_step(indexes.get()) == SQLITE_ROW) {
        const auto* origin = reinterpret_cast<const char*>(sqlite3_column_text(indexes.get(), 3));
        if (origin && std::string_view(origin) == "pk") return columns;
    }
    columns.rowidColumn = key;
    return columns;
}

TextRuleWay textRuleWay = TextRuleWay::Sampled;

// How a copy applies the text rule to one old column's values.
enum class ValueRule {
    AsItStands,  // none needs it: the sample was the whole table
    RowCheck,    // few need it: checked once per row by fv_row
    EveryValue,  // more need it: fv_text on every value
};

// Which way each of `columns` of `from` takes, judged on the first rows, by measured costs.
// A row written by the second statement costs about as much as a hundred calls of a rule
// function, so the row check pays while at most one value in 128 needs the rule; beyond
// that every value goes through fv_text. When the first rows are the whole table, the
// judgement is exact: a column none of whose values needs the rule is copied as it stands,
// unchecked.
std::vector<ValueRule> SampleTheRule(sqlite3* db, const std::string& from, const std::vector<std::string>& columns) {
    // Reading a sample costs more a value than checking it in the copy: 64 rows judge a
    // column well enough and keep the sample under a tenth of a small table's copy.
    constexpr int kSampleRows = 64;
    constexpr std::size_t kMostValues = 100;  // below SQLite's smallest limit on function arguments
    switch (textRuleWay) {
        case TextRuleWay::RowCheckEverywhere:
            return std::vector<ValueRule>(columns.size(), ValueRule::RowCheck);
        case TextRuleWay::EveryValueEverywhere:
            return std::vector<ValueRule>(columns.size(), ValueRule::EveryValue);
        case TextRuleWay::Sampled:
            break;
    }
    // Too many columns for one fv_row call, or no sample: fv_text on every value.
    const std::vector<ValueRule> everyValue(columns.size(), ValueRule::EveryValue);
    if (columns.size() > kMostValues) return everyValue;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) sql += ',';
        sql += QuoteIdentifier(columns[i]);
    }
    sql += " FROM " + from + " LIMIT " + std::to_string(kSampleRows + 1);
    const Statement query = Prepare(db, sql);
    if (!query) return everyValue;
    std::vector<int> needing(columns.size(), 0);
    int rows = 0;
    int rc = SQLITE_ROW;
    for (; rows < kSampleRows && (rc = sqlite3_step(query.get())) == SQLITE_ROW; ++rows)
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (!TextRule::PassesUnchanged(sqlite3_column_value(query.get(), static_cast<int>(i)))) ++needing[i];
        }
    if (rows == kSampleRows) rc = sqlite3_step(query.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return everyValue;
    const bool wholeTable = rc == SQLITE_DONE;
    std::vector<ValueRule> rules(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (needing[i] == 0 && wholeTable)
            rules[i] = ValueRule::AsItStands;
        else if (needing[i] * 128 <= rows)
            rules[i] = ValueRule::RowCheck;
        else
            rules[i] = ValueRule::EveryValue;
    }
    return rules;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec);
}

// One target column of the copy: where its value comes from.
struct TargetColumn {
    std::string quoted;
    std::string dflt;                     // the column's default as SQL, in parentheses
    bool integer;                         // of INTEGER affinity: an integer's text is stored as one
    std::size_t value;                    // index into CopyColumns::used
    std::optional<std::size_t> fallback;  // index into CopyColumns::used
};

struct CopyColumns {
    std::vector<TargetColumn> targets;
    // Source columns the copy reads, each once: fv_row's values; a column's index is also its
    // number in fv_text, which names it in the warning.
    std::vector<std::string> used;

    std::size_t Use(const std::string& column) {
        for (std::size_t i = 0; i < used.size(); ++i)
            if (text::EqualsIgnoringAsciiCase(used[i], column)) return i;
        used.push_back(column);
        return used.size() - 1;
    }
};

// The step's renames, drops and fallbacks as target columns; nothing when SQL cannot say
// them as the row loop does (two source columns on one target column, a fallback column the
// source lacks, on which the loop raises).
std::optional<CopyColumns> PlanColumns(const DBMigrTable& step, const std::vector<std::string>& sourceColumns,
                                       const NoCaseMap<ColumnEntry>& catalogue) {
    const NoCaseSet sourceNames(sourceColumns.begin(), sourceColumns.end());
    CopyColumns plan;
    NoCaseSet usedTargets;
    for (const std::string& source : sourceColumns) {
        auto renamed = step.fieldMap.find(source);
        const std::string& targetName = renamed != step.fieldMap.end() ? renamed->second : source;
        auto known = targetName.empty() ? catalogue.end() : catalogue.find(targetName);
        if (known == catalogue.end()) continue;
        if (!usedTargets.insert(targetName).second) return std::nullopt;
        // SQLite's first rule of affinity: a declared type that holds "INT".
        const bool integer = text::LowerAscii(known->second.type).find("int") != std::string::npos;
        TargetColumn target{QuoteIdentifier(targetName), "(" + known->second.dflt + ")", integer, plan.Use(source),
                            std::nullopt};
        if (auto fallback = step.fallbackMap.find(source); fallback != step.fallbackMap.end()) {
            if (!sourceNames.contains(fallback->second)) return std::nullopt;
            target.fallback = plan.Use(fallback->second);
        }
        plan.targets.push_back(std::move(target));
    }
    if (plan.targets.empty()) return std::nullopt;
    return plan;
}

// A value's converter: its number in fv_convert, and for a row converter the value (index
// into CopyColumns::used) it reads as well.
struct Converted {
    std::string number;
    std::optional<std::size_t> other;
};

// The SQL text of the copy's pieces. Each target column gets the row's value, or what the
// row loop would have left out of its REPLACE said as the column's default: NULL and a
// zero-length blob are missing; an empty value takes its fallback column's value.
class CopyText {
public:
    // `rules[i]`: how value i takes the text rule; `converted[i]`, when it has a number: it
    // goes through fv_convert instead.
    CopyText(const CopyColumns& plan, std::vector<ValueRule> rules, std::vector<Converted> converted)
        : plan_(plan), rules_(std::move(rules)), converted_(std::move(converted)) {}

    std::string Column(std::size_t i) const { return QuoteIdentifier(plan_.used[i]); }

    std::string TargetList() const {
        std::string list;
        for (const TargetColumn& t : plan_.targets) list += (list.empty() ? "" : ",") + t.quoted;
        return list;
    }

    // The values of the copy's SELECT, read from the old table's columns.
    std::string SelectValues() const {
        return Values([this](std::size_t i) { return Column(i); }, [this](std::size_t i) { return rules_[i]; });
    }

    // The values of the second statement when it reads the row again from the old table,
    // with the rule on every value.
    std::string RereadValues() const {
        return Values([this](std::size_t i) { return Column(i); }, [](std::size_t) { return ValueRule::EveryValue; });
    }

    // The values of the second statement, read from ?1..?n with the rule on every value.
    std::string ParameterValues() const {
        return Values([](std::size_t i) { return fmt::format("?{}", i + 1); },
                      [](std::size_t) { return ValueRule::EveryValue; });
    }

    // True when the row has something to write (else false or NULL); empty when every row has
    // (a value that comes from the old table's rowid column, `rowidColumn`, is never missing).
    std::string Present(std::optional<std::size_t> rowidColumn) const {
        for (const TargetColumn& t : plan_.targets)
            if (rowidColumn && t.value == *rowidColumn) return {};
        std::string present;
        for (const TargetColumn& t : plan_.targets) {
            // c<>x'' is NULL for NULL and false for a zero-length blob: either way missing, and
            // the value is read once.
            const std::string c = Column(t.value);
            std::string isPresent = c + "<>x''";
            if (t.fallback) isPresent = "(length(" + c + ")>0 OR " + Column(*t.fallback) + "<>x'')";
            present += (present.empty() ? "" : " OR ") + isPresent;
        }
        return present;
    }

private:
    template <typename Ref, typename Ruled>
    std::string Values(Ref ref, Ruled ruled) const {
        auto value = [&](std::size_t i) {
            if (const Converted& c = converted_[i]; !c.number.empty())
                return "fv_convert(" + ref(i) + "," + c.number + (c.other ? "," + ref(*c.other) : "") + ")";
            const std::string text = "fv_text(" + ref(i) + "," + std::to_string(i) + ")";
            switch (ruled(i)) {
                case ValueRule::EveryValue:
                    return text;
                case ValueRule::AsItStands:
                case ValueRule::RowCheck:
                    break;
            }
            return ref(i);
        };
        // coalesce() with a NULL default would change nothing and costs a step per value.
        auto orDefault = [](const std::string& v, const std::string& dflt) {
            return dflt == "(NULL)" ? v : "coalesce(" + v + "," + dflt + ")";
        };
        std::string list;
        for (const TargetColumn& t : plan_.targets) {
            const std::string v = t.fallback ? "CASE WHEN length(" + ref(t.value) + ")>0 THEN " + value(t.value) +
                                                   " ELSE " + orDefault(value(*t.fallback), t.dflt) + " END"
                                             : orDefault(value(t.value), t.dflt);
            list += (list.empty() ? "" : ",") + v;
        }
        return list;
    }

    const CopyColumns& plan_;
    std::vector<ValueRule> rules_;
    std::vector<Converted> converted_;
};

// The index in `used` of the old table's rowid column, when the copy reads it.
std::optional<std::size_t> RowidColumnOf(const std::optional<std::string>& column, const std::vector<std::string>& used) {
    if (!column) return std::nullopt;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (text::EqualsIgnoringAsciiCase(used[i], *column)) return i;
    return std::nullopt;
}

// How the copy checks its rows: the fv_row call (or 1 when no value is checked), the second
// statement that writes a row needing the rule, and what RowRule needs to know of fv_row's
// values.
struct RowCheck {
    std::string call = "1";
    Statement writer{nullptr, &sqlite3_finalize};
    std::vector<bool> checkedArguments;
    int boundArguments = 0;
};

// fv_row gets the checked values. The second statement reads the row again by its rowid
// where that makes fv_row's values fewer; else (or for a table without a rowid) it takes
// every value from fv_row. Nothing when the second statement does not compile.
std::optional<RowCheck> PlanRowCheck(sqlite3* db, const std::string& table, const std::string& from,
                                     const std::vector<std::string>& sourceColumns,
                                     const CopyColumns& plan, const CopyText& copyText, const std::string& into,
                                     const std::vector<bool>& checked) {
    RowCheck check;
    const auto checkedCount = static_cast<std::size_t>(std::count(checked.begin(), checked.end(), true));
    if (checkedCount == 0) return check;
    std::string arguments;
    const auto rowid = checkedCount + 1 < plan.used.size() ? RowidName(db, table, sourceColumns) : std::nullopt;
    if (rowid) {
        check.writer = Prepare(db, into + " SELECT " + copyText.RereadValues() + " FROM " + from + " WHERE " + *rowid + "=?1;");
        arguments = *rowid;
        check.checkedArguments.push_back(false);
        check.boundArguments = 1;
        for (std::size_t i = 0; i < plan.used.size(); ++i)
            if (checked[i]) {
                arguments += "," + copyText.Column(i);
                check.checkedArguments.push_back(true);
            }
    } else {
        check.writer = Prepare(db, into + " VALUES (" + copyText.ParameterValues() + ");");
        for (std::size_t i = 0; i < plan.used.size(); ++i) arguments += (i ? "," : "") + copyText.Column(i);
        check.checkedArguments = checked;
        check.boundArguments = static_cast<int>(plan.used.size());
    }
    if (!check.writer) return std::nullopt;
    check.call = "fv_row(" + arguments + ")";
    return check;
}

}  // namespace

void SetTextRuleWay(TextRuleWay way) { textRuleWay = way; }

std::optional<std::uint32_t> CopyTableInSql(DBMigrTable& step, sqlite::CppSQLite3DB& target,
                                            const NoCaseMap<ColumnEntry>& catalogue) {
    if (!IDBMigration::SqlCopy() || !sqlite3_compileoption_used("USE_URI")) return std::nullopt;
    const std::string sourcePath = text::ToUtf8(step.dbPaths.first);
    // One file on both sides would be locked against itself through two attachments.
    if (SameFile(sourcePath, text::ToUtf8(step.dbPaths.second))) return std::nullopt;
    sqlite3* db = target.handle();

    try {
        sqlite::CppSQLite3Statement attach = target.prepare((std::string("ATTACH DATABASE ? AS ") + kOldSchema).c_str());
        attach.bind(1, ReadOnlyUri(sourcePath).c_str());
        attach.execute();
    } catch (const sqlite::CppSQLite3Exception&) {
        return std::nullopt;
    }
    struct Detach {
        sqlite3* db;
        ~Detach() {
            TextRule::Unregister(db);
            RowRule::Unregister(db);
            ConverterFunction::Unregister(db);
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_exec(db, (std::string("DETACH DATABASE ") + kOldSchema).c_str(), nullptr, nullptr, nullptr);
        }
    } detach{db};
    // The copy reads the old table once, front to back. SQLite's default cache would fill
    // 2 MiB of fresh memory with pages it never reads again, and each fresh page costs a page
    // fault; 64 KiB holds the path through the table's tree and a small table whole. Only
    // speed depends on it, so a refusal is ignored.
    sqlite3_exec(db, (std::string("PRAGMA ") + kOldSchema + ".cache_size=-64").c_str(), nullptr, nullptr, nullptr);

    // Only a table, as the row loop's check of the old side demands.
    if (!OldTableExists(db, step.tables.first)) return std::nullopt;
    const std::string from = std::string(kOldSchema) + "." + QuoteIdentifier(step.tables.first);
    const auto old = ReadOldColumns(db, step.tables.first);
    if (!old) return std::nullopt;
    const std::vector<std::string>& sourceColumns = old->names;
    auto plan = PlanColumns(step, sourceColumns, catalogue);
    if (!plan) return std::nullopt;
    // A row converter's other column is read as well; a source without it is the row loop's.
    std::vector<std::pair<std::size_t, std::size_t>> rowConverted;  // (value, other value)
    for (std::size_t i = 0, values = plan->used.size(); i < values; ++i) {
        auto row = step.rowConverters.find(plan->used[i]);
        if (row == step.rowConverters.end() || step.converters.contains(plan->used[i])) continue;
        const bool present = std::any_of(sourceColumns.begin(), sourceColumns.end(), [&](const std::string& column) {
            return text::EqualsIgnoringAsciiCase(column, row->second.otherColumn);
        });
        if (!present) return std::nullopt;
        rowConverted.emplace_back(i, plan->Use(row->second.otherColumn));
    }

    // Read in the copy's own transaction, so that the sample sees the rows the copy reads.
    try {
        target.exec("BEGIN");
    } catch (const sqlite::CppSQLite3Exception&) {
        return std::nullopt;
    }
    std::vector<ValueRule> rules = SampleTheRule(db, from, plan->used);
    // A column with a converter always goes through it.
    std::vector<ConverterFunction::Entry> converters;
    std::vector<Converted> converted(plan->used.size());
    for (std::size_t i = 0; i < plan->used.size(); ++i) {
        if (auto converter = step.converters.find(plan->used[i]); converter != step.converters.end()) {
            if (!converter->second) return std::nullopt;
            converters.push_back({plan->used[i], converter->second, {}});
        } else if (auto row = step.rowConverters.find(plan->used[i]); row != step.rowConverters.end()) {
            converters.push_back({plan->used[i], {}, row->second.convert});
        } else {
            continue;
        }
        converted[i].number = std::to_string(converters.size() - 1);
        rules[i] = ValueRule::EveryValue;
        // Where every column the value lands in is of INTEGER affinity, a result that is an
        // integer's text may be handed over as the integer SQLite would store.
        converters.back().integerResult =
            std::all_of(plan->targets.begin(), plan->targets.end(),
                        [&](const TargetColumn& t) { return t.integer || (t.value != i && t.fallback != i); });
    }
    for (const auto& [value, other] : rowConverted) converted[value].other = other;
    // The rowid column holds only integers: nothing to check, and a row always has a value.
    const std::optional<std::size_t> rowidColumn = RowidColumnOf(old->rowidColumn, plan->used);
    if (rowidColumn && rules[*rowidColumn] == ValueRule::RowCheck) rules[*rowidColumn] = ValueRule::AsItStands;
    std::vector<bool> checked(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) checked[i] = rules[i] == ValueRule::RowCheck;
    const CopyText copyText(*plan, std::move(rules), std::move(converted));

    TextRule rule(step.tables.first);
    rule.Register(db, plan->used);
    ConverterFunction convert(rule, std::move(converters));
    convert.Register(db);
    const std::string into = "REPLACE INTO main." + QuoteIdentifier(step.tables.second) + " (" + copyText.TargetList() + ")";
    auto rowCheck = PlanRowCheck(db, step.tables.first, from, sourceColumns, *plan, copyText, into, checked);
    if (!rowCheck) return std::nullopt;
    RowRule rowRule(rowCheck->writer.get(), std::move(rowCheck->checkedArguments), rowCheck->boundArguments);
    if (rowCheck->writer) rowRule.Register(db);
    const std::string& write = rowCheck->call;

    // A row whose every value is missing is left out and counted, as the loop warns of it.
    // CASE keeps the order: the filter first, so only selected rows are counted or written.
    const std::string present = copyText.Present(rowidColumn);
    std::string keep = present.empty() ? write : "CASE WHEN " + present + " THEN " + write + " ELSE fv_skip() END";
    std::string with;
    if (!step.where.empty()) {
        keep = "CASE WHEN (" + step.where + ") THEN " + keep + " ELSE 0 END";
        // The filter's own table names mean the old database's tables. Only names its text
        // holds (ignoring ASCII case, as SQLite does) can be meant; the others would only
        // cost parsing. A name with a quote in it may be written with the quote doubled.
        const std::string filter = text::LowerAscii(step.where);
        for (const std::string& name : OldTableNames(db)) {
            const bool named = filter.find(text::LowerAscii(name)) != std::string::npos ||
                               name.find_first_of("\"'`[]") != std::string::npos;
            if (named)
                with += (with.empty() ? "WITH " : ",") + QuoteIdentifier(name) + " AS (SELECT * FROM " + kOldSchema +
                        "." + QuoteIdentifier(name) + ")";
        }
        if (!with.empty()) with += " ";
    }
    const std::string sql = with + into + " SELECT " + copyText.SelectValues() + " FROM " + from + " WHERE " + keep + ";";

    int written = 0;
    try {
        written = target.exec(sql.c_str());
        target.exec("COMMIT");
    } catch (const sqlite::CppSQLite3Exception& e) {
        logging::debug("{}: copying in one statement failed ({}); copying row by row", step.tables.first, e.message());
        return std::nullopt;
    }
    logging::debug("{}: {} rows in one statement and {} after the row check", step.tables.first, written,
                   rowRule.rowsWritten());
    written += static_cast<int>(rowRule.rowsWritten());
    // Rows the filter selected: written plus left out.
    RowCounts& counts = step.rowCounts.emplace();
    counts.written = static_cast<std::uint64_t>(written);
    for (std::uint64_t i = 0; i < rule.skippedRows(); ++i) {
        logging::warn("all fields in {} are null.", step.tables.first);
        counts.LeaveOut("all values missing");
    }
    counts.selected = counts.written + counts.leftOut;
    rule.LogKept();
    return static_cast<std::uint32_t>(written);
}

}  // namespace migration
