// The measurements of the stage benchmark, one per child process. Each works on its own
// fresh copy of the sample installation, builds the plan on it the way the conversion does,
// and prints what it measured as "key=value" lines.
#include <sqlite3.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/RunLog.h"
#include "bench/Process.h"
#include "bench/Stage.h"
#include "datapaths/GameDBPath.h"
#include "log/RunTimestamp.h"
#include "migration/DBMigrKeyValue.h"
#include "migration/DBMigrSQL.h"
#include "migration/DBMigrTable.h"
#include "migration/DBMigr_Shortcuts.h"
#include "migration/IDBMigration.h"
#include "migration/SqlText.h"
#include "plan/vxDatabaseProc.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using migration::IDBMigration;
using migration::QuoteIdentifier;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Wall time and processor time of this process (one thread does all the work). Under a
// loaded machine the processor time shows the work itself; the wall time adds the waits
// for the disk, which are what commits cost.
class Stopwatch {
public:
    Stopwatch() : wall_(Clock::now()), cpu_(std::clock()) {}
    double Wall() const { return SecondsSince(wall_); }
    double Cpu() const { return static_cast<double>(std::clock() - cpu_) / CLOCKS_PER_SEC; }
    // "<wall> <cpu>", as the driver reads a time.
    std::string Text() const { return std::to_string(Wall()) + " " + std::to_string(Cpu()); }

private:
    Clock::time_point wall_;
    std::clock_t cpu_;
};

struct Options {
    std::string variant;
    fs::path from;         // the old game15.db
    fs::path to;           // the 2018 server folder
    int baselineRows = 0;  // rows per copy for the baselines; 0 for every row
    // "paired": the limit's own copy, and whether the limit takes each step first.
    fs::path limitFrom, limitTo;
    bool limitFirst = false;
};

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view prefix) { return std::string(arg.substr(prefix.size())); };
        if (arg.starts_with("--variant="))
            options.variant = value("--variant=");
        else if (arg.starts_with("--from="))
            options.from = value("--from=");
        else if (arg.starts_with("--to="))
            options.to = value("--to=");
        else if (arg.starts_with("--baseline-rows="))
            options.baselineRows = std::stoi(value("--baseline-rows="));
        else if (arg.starts_with("--limit-from="))
            options.limitFrom = value("--limit-from=");
        else if (arg.starts_with("--limit-to="))
            options.limitTo = value("--limit-to=");
        else if (arg == "--limit-first")
            options.limitFirst = true;
        else
            throw std::invalid_argument("unknown argument: " + std::string(arg));
    }
    if (options.variant.empty() || options.from.empty() || options.to.empty())
        throw std::invalid_argument("--variant, --from and --to are required");
    if (options.variant == "paired" && (options.limitFrom.empty() || options.limitTo.empty()))
        throw std::invalid_argument("--variant=paired needs --limit-from and --limit-to");
    return options;
}

template <typename T>
void Emit(std::string_view key, const T& value) {
    std::cout << key << '=' << value << '\n';
}

// The plan's step that writes one file per game icon; the only step whose work is mostly
// the file system's.
constexpr std::string_view kIconStep = "游戏图标";

// What a step is, as the report groups them: table and option steps are the copies that
// SQLite can do alone; SQL steps are SQLite already; the icon step writes files; the rest
// are the plan's own code.
const char* KindOf(const IDBMigration& step) {
    if (step.name == kIconStep) return "icons";
    if (dynamic_cast<const migration::DBMigrTable*>(&step)) return "table";
    if (dynamic_cast<const migration::DBMigrKeyValue*>(&step)) return "option";
    if (dynamic_cast<const migration::DBMigrSQL*>(&step)) return "sql";
    if (dynamic_cast<const migration::DBMigr_Shortcuts*>(&step)) return "shortcuts";
    return "callable";
}

// One result line per step: index, kind, ok, rows, wall and processor seconds, name (last:
// it may hold blanks). The key is "step", or "limit_step" for the limit's steps of a paired
// run.
void EmitStep(std::size_t index, const IDBMigration& step, bool ok, std::uint64_t rows, const Stopwatch& time,
              std::string_view key = "step") {
    std::cout << key << '=' << index << '\t' << KindOf(step) << '\t' << (ok ? 1 : 0) << '\t' << rows << '\t'
              << time.Wall() << '\t' << time.Cpu() << '\t' << step.name << '\n';
}

// ---- the plan, as the conversion builds it ----------------------------------------------

// Open backs up the new databases before anything else; the stage is measured without the
// backup, which has a measurement of its own. A folder standing where the archive would be
// written makes the backup fail on its first call, so Open does all its other work as
// usual. Afterwards no archive may exist, or the measurement would be wrong.
std::string OpenWithoutBackup(plan::vxDatabaseProc& plan, const Options& options) {
    const datapaths::Game18DBPath probe(options.to);
    const fs::path folder = probe.Folder();
    fs::path named = folder;
    if (named.filename().empty()) named = named.parent_path();
    const fs::path blocker =
        folder / (text::PathToUtf8(named.filename()) + "-backup" + logging::RunTimestamp() + ".zip");
    fs::create_directories(blocker);

    const Stopwatch time;
    const bool opened = plan.Open(text::PathToWide(options.from), text::PathToWide(options.to));
    const std::string seconds = time.Text();
    if (!opened) throw std::runtime_error("Open failed; see the run log in the copy");

    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".zip")
            throw std::runtime_error("the backup was not kept out of Open: " + text::PathToUtf8(entry.path()));
    fs::remove(blocker);
    return seconds;
}

// Runs one step as the conversion's runner does: its failure caught and counted.
void RunStep(std::size_t index, IDBMigration& step) {
    bool ok = true;
    std::uint64_t rows = 0;
    const Stopwatch time;
    try {
        rows = step.Migrate();
    } catch (...) {
        ok = false;
    }
    EmitStep(index, step, ok, rows, time);
}

// Every step in order.
void RunSteps(const plan::vxDatabaseProc& plan) {
    std::size_t index = 0;
    for (const auto& step : plan.steps()) RunStep(++index, *step);
}

void MeasureProgram(plan::vxDatabaseProc& plan, const Options& options) {
    Emit("open_s", OpenWithoutBackup(plan, options));
    const Stopwatch time;
    if (!plan.Init()) throw std::runtime_error("Init failed");
    Emit("init_s", time.Text());
    RunSteps(plan);
}

// ---- SQLite alone ------------------------------------------------------------------------

class Connection {
public:
    explicit Connection(const std::string& utf8Path) {
        if (sqlite3_open_v2(utf8Path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            Fail("open " + utf8Path);
        sqlite3_busy_timeout(db_, 60000);
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }

    void Exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }

    sqlite3_stmt* Prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail(sql);
        return statement;
    }

    // Runs a statement to its end and finalizes it.
    void Run(sqlite3_stmt* statement) {
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) Fail("step");
    }

    void Attach(const std::string& utf8Path, const std::string& schema) {
        sqlite3_stmt* attach = Prepare("ATTACH DATABASE ? AS " + schema + ";");
        sqlite3_bind_text(attach, 1, utf8Path.c_str(), -1, SQLITE_TRANSIENT);
        Run(attach);
    }

    // Column names of `table` in `schema`, in table order.
    std::vector<std::string> Columns(const std::string& schema, const std::string& table) {
        std::vector<std::string> columns;
        sqlite3_stmt* info =
            Prepare("PRAGMA " + schema + ".table_info('" + migration::EscapeLiteral(table) + "');");
        while (sqlite3_step(info) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(info, 1);
            columns.emplace_back(name ? reinterpret_cast<const char*>(name) : "");
        }
        sqlite3_finalize(info);
        return columns;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
    }

private:
    sqlite3* db_ = nullptr;
};

// The same copy as a step, in SQL: what goes from which source column (or fallback
// expression) into which target column, and which rows.
struct CopySql {
    std::string sourceTable;
    std::string targetTable;
    std::vector<std::string> sourceExprs;
    std::vector<std::string> targetColumns;
    std::string where;  // without the keyword; empty for every row

    std::string Select(const std::string& sourceSchema, int limit) const {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < sourceExprs.size(); ++i) sql += (i ? "," : "") + sourceExprs[i];
        sql += " FROM " + sourceSchema + "." + QuoteIdentifier(sourceTable);
        if (!where.empty()) sql += " WHERE " + where;
        if (limit > 0) sql += " LIMIT " + std::to_string(limit);
        return sql;
    }
    std::string Into(const std::string& targetSchema) const {
        std::string sql = "INSERT OR REPLACE INTO " + targetSchema + "." + QuoteIdentifier(targetTable) + " (";
        for (std::size_t i = 0; i < targetColumns.size(); ++i) sql += (i ? "," : "") + targetColumns[i];
        return sql + ")";
    }
};

// Renames, dropped columns, columns the target lacks and fallbacks as the table step has
// them. Converters are left out: SQLite alone cannot run them, and they touch few rows.
CopySql TableCopy(const migration::DBMigrTable& step, const std::vector<std::string>& sourceColumns,
                  const std::vector<std::string>& targetColumns) {
    const migration::NoCaseSet targets(targetColumns.begin(), targetColumns.end());
    migration::NoCaseSet used;
    CopySql copy{step.tables.first, step.tables.second, {}, {}, step.where};
    for (const std::string& source : sourceColumns) {
        auto renamed = step.fieldMap.find(source);
        const std::string& target = renamed != step.fieldMap.end() ? renamed->second : source;
        if (target.empty() || !targets.contains(target) || !used.insert(target).second) continue;
        std::string expr = QuoteIdentifier(source);
        if (auto fallback = step.fallbackMap.find(source); fallback != step.fallbackMap.end())
            expr = "CASE WHEN length(" + expr + ")>0 THEN " + expr + " ELSE " + QuoteIdentifier(fallback->second) +
                   " END";
        copy.sourceExprs.push_back(expr);
        copy.targetColumns.push_back(QuoteIdentifier(target));
    }
    return copy;
}

// The keys in lower case (ASCII only, as lower() and the steps compare), quoted for IN (...).
std::string KeyList(const migration::NoCaseSet& keys) {
    std::string list;
    for (std::string key : keys) {
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        list += (list.empty() ? "'" : ",'") + migration::EscapeLiteral(key) + "'";
    }
    return list;
}

// The key/value step's filters in SQL; keys compare ignoring ASCII case, as lower() does.
CopySql KeyValueCopy(const migration::DBMigrKeyValue& step) {
    const std::string key = QuoteIdentifier(step.keyFields.first);
    std::string where = "ifnull(" + key + ",'')<>''";
    if (!step.includeKeys.empty()) where += " AND lower(" + key + ") IN (" + KeyList(step.includeKeys) + ")";
    if (!step.excludeKeys.empty()) where += " AND lower(" + key + ") NOT IN (" + KeyList(step.excludeKeys) + ")";
    return {step.tables.first,
            step.tables.second,
            {key, "ifnull(" + QuoteIdentifier(step.valueFields.first) + ",'')"},
            {QuoteIdentifier(step.keyFields.second), QuoteIdentifier(step.valueFields.second)},
            where};
}

// The copy for a table or option step, worked out on `source` (the source database as
// main); `targetSchema` names the target's schema on that connection.
bool CopyFor(const IDBMigration& step, Connection& source, Connection& target, const std::string& targetSchema,
             CopySql& copy) {
    if (auto* table = dynamic_cast<const migration::DBMigrTable*>(&step)) {
        copy = TableCopy(*table, source.Columns("main", table->tables.first),
                         target.Columns(targetSchema, table->tables.second));
        return true;
    }
    if (auto* keyValue = dynamic_cast<const migration::DBMigrKeyValue*>(&step)) {
        copy = KeyValueCopy(*keyValue);
        return true;
    }
    return false;
}

// The floor of the icon step: the same icon rows written to the same files with plain
// stdio calls, nothing else.
std::uint64_t WriteIconFiles(const plan::vxDatabaseProc& plan) {
    const fs::path iconDb = plan.oldLocation()->FilePath(L"icon15.db");
    if (iconDb.empty() || !fs::exists(iconDb)) return 0;
    const fs::path folder = plan.newLocation()->LocalIconFolder();
    fs::create_directories(folder);
    const std::string prefix = text::PathToUtf8(folder) + "/";
    Connection db(text::PathToUtf8(iconDb));
    sqlite3_stmt* icons = db.Prepare("SELECT gid,data FROM tIconList;");
    std::uint64_t written = 0;
    while (sqlite3_step(icons) == SQLITE_ROW) {
        const std::string path = prefix + std::to_string(sqlite3_column_int(icons, 0)) + ".ico";
        const void* data = sqlite3_column_blob(icons, 1);
        const int length = sqlite3_column_bytes(icons, 1);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) continue;
        if (data && length > 0 && std::fwrite(data, 1, static_cast<std::size_t>(length), file) == std::size_t(length))
            ++written;
        std::fclose(file);
    }
    sqlite3_finalize(icons);
    return written;
}

// The limit: every table and option copy as one INSERT ... SELECT in one transaction, with
// the source as the main database (so that the row filters' subqueries read the source, as
// they do in the step) and the target attached; every SQL step in one transaction; the icon
// files written plainly. The other callables and the shortcut step have no such form and
// are not run: LimitStep does nothing for them.
void LimitStep(const plan::vxDatabaseProc& plan, std::size_t index, const IDBMigration& step, std::string_view key) {
    const Stopwatch time;
    std::uint64_t rows = 0;
    bool ok = true;
    try {
        if (step.name == kIconStep) {
            rows = WriteIconFiles(plan);
        } else if (dynamic_cast<const migration::DBMigrSQL*>(&step)) {
            Connection target(step.dbPaths.second);
            target.Exec("BEGIN;");
            target.Exec(static_cast<const migration::DBMigrSQL&>(step).sql);
            // Counted as the step counts: the changes of its last statement.
            rows = static_cast<std::uint64_t>(sqlite3_changes(target.get()));
            target.Exec("COMMIT;");
        } else if (dynamic_cast<const migration::DBMigrTable*>(&step) ||
                   dynamic_cast<const migration::DBMigrKeyValue*>(&step)) {
            Connection source(text::ToUtf8(step.dbPaths.first));
            source.Attach(text::ToUtf8(step.dbPaths.second), "dst");
            CopySql copy;
            CopyFor(step, source, source, "dst", copy);
            if (!copy.sourceExprs.empty()) {
                source.Exec("BEGIN;");
                source.Exec(copy.Into("dst") + " " + copy.Select("main", 0) + ";");
                rows = static_cast<std::uint64_t>(sqlite3_changes(source.get()));
                source.Exec("COMMIT;");
            }
        } else {
            return;
        }
    } catch (const std::exception& e) {
        std::cerr << "limit, step " << index << ": " << e.what() << '\n';
        ok = false;
    }
    EmitStep(index, step, ok, rows, time, key);
}

void MeasureLimit(const plan::vxDatabaseProc& plan) {
    std::size_t index = 0;
    for (const auto& step : plan.steps()) LimitStep(plan, ++index, *step, "step");
}

// The program and the limit side by side in one process, each on its own copy: step by
// step, the program's step and the limit's, so that both see the machine as it is at that
// moment. A shared machine's speed drifts over seconds; runs
// apart in time can differ by more than the work being compared.
void MeasurePaired(plan::vxDatabaseProc& program, plan::vxDatabaseProc& limit, const Options& options) {
    Emit("open_s", OpenWithoutBackup(program, options));
    Options limitOptions = options;
    limitOptions.from = options.limitFrom;
    limitOptions.to = options.limitTo;
    OpenWithoutBackup(limit, limitOptions);
    const Stopwatch time;
    if (!program.Init()) throw std::runtime_error("Init failed");
    Emit("init_s", time.Text());
    if (!limit.Init()) throw std::runtime_error("Init failed on the limit's copy");
    const auto& steps = program.steps();
    const auto& limitSteps = limit.steps();
    if (steps.size() != limitSteps.size()) throw std::runtime_error("the two plans differ");
    // Whichever goes second finds the library's code and the process's memory warm: the two
    // take turns at going first from one step to the next, and runs start with either.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const bool limitFirst = options.limitFirst != (i % 2 == 1);
        if (limitFirst) LimitStep(limit, i + 1, *limitSteps[i], "limit_step");
        RunStep(i + 1, *steps[i]);
        if (!limitFirst) LimitStep(limit, i + 1, *limitSteps[i], "limit_step");
    }
}

// The baseline: the rows of every table and option copy (at most `rowsPerCopy` each, 0
// for all) written one statement at a time: prepare, bind, run, finalize, each in
// autocommit, so every row commits on its own.
void MeasureBaseline(const plan::vxDatabaseProc& plan, int rowsPerCopy) {
    std::size_t index = 0;
    for (const auto& step : plan.steps()) {
        ++index;
        if (!dynamic_cast<const migration::DBMigrTable*>(step.get()) &&
            !dynamic_cast<const migration::DBMigrKeyValue*>(step.get()))
            continue;
        const Stopwatch time;
        std::uint64_t rows = 0;
        bool ok = true;
        try {
            Connection source(text::ToUtf8(step->dbPaths.first));
            Connection target(text::ToUtf8(step->dbPaths.second));
            CopySql copy;
            CopyFor(*step, source, target, "main", copy);
            if (!copy.sourceExprs.empty()) {
                std::string insert = copy.Into("main") + " VALUES (";
                for (std::size_t i = 0; i < copy.sourceExprs.size(); ++i) insert += i ? ",?" : "?";
                insert += ");";
                sqlite3_stmt* select = source.Prepare(copy.Select("main", rowsPerCopy) + ";");
                std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> selectHolder(select, sqlite3_finalize);
                while (sqlite3_step(select) == SQLITE_ROW) {
                    sqlite3_stmt* write = target.Prepare(insert);
                    for (int i = 0; i < sqlite3_column_count(select); ++i)
                        sqlite3_bind_value(write, i + 1, sqlite3_column_value(select, i));
                    target.Run(write);
                    rows += static_cast<std::uint64_t>(sqlite3_changes(target.get()));
                }
            }
        } catch (const std::exception& e) {
            std::cerr << "baseline, step " << index << ": " << e.what() << '\n';
            ok = false;
        }
        EmitStep(index, *step, ok, rows, time);
    }
}

// For the unbatched engine: cuts every old table but the option tables down to its first
// `rows` rows, so that a run that commits every row ends in reasonable time. The option
// tables stay whole because the callables of the plan need their keys.
void CutOldTables(const fs::path& from, int rows) {
    const datapaths::Game15DBPath old(from);
    for (const auto& [name, file] : old.Files()) {
        if (file.extension() != ".db" || !fs::is_regular_file(file)) continue;
        Connection db(text::PathToUtf8(file));
        std::vector<std::string> tables;
        sqlite3_stmt* list =
            db.Prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                       "AND lower(name)<>'toption';");
        while (sqlite3_step(list) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        sqlite3_finalize(list);
        db.Exec("BEGIN;");
        for (const std::string& table : tables)
            db.Exec("DELETE FROM " + QuoteIdentifier(table) + " WHERE rowid NOT IN (SELECT rowid FROM " +
                    QuoteIdentifier(table) + " ORDER BY rowid LIMIT " + std::to_string(rows) + ");");
        db.Exec("COMMIT;");
    }
}

// ---- the backup archive ------------------------------------------------------------------

std::uint64_t RegularFileBytes(const datapaths::GameDBPath& location) {
    std::uint64_t bytes = 0;
    for (const auto& [name, file] : location.Files())
        if (fs::is_regular_file(file)) bytes += fs::file_size(file);
    return bytes;
}

void MeasureBackup(const Options& options) {
    const datapaths::Game18DBPath location(options.to);
    Emit("bytes", RegularFileBytes(location));
    const Stopwatch time;
    const bool ok = location.Backup();
    Emit("backup_s", time.Text());
    Emit("backup_ok", ok ? 1 : 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(location.Folder()))
        if (entry.is_regular_file() && entry.path().extension() == ".zip") Emit("archive_bytes", entry.file_size());
}

// zlib alone: the same files read in the backup's chunk size and deflated as a zip entry
// is (raw deflate, default level and memory), one stream per file, into one output file.
void MeasureDeflate(const Options& options) {
    constexpr std::size_t kChunkBytes = 102400;
    const datapaths::Game18DBPath location(options.to);
    Emit("bytes", RegularFileBytes(location));
    const fs::path outPath = location.Folder() / "deflate-limit.bin";

    const Stopwatch time;
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    std::vector<char> in(kChunkBytes);
    std::vector<unsigned char> compressed(65536);
    std::uint64_t outBytes = 0;
    for (const auto& [name, file] : location.Files()) {
        if (!fs::is_regular_file(file)) continue;
        std::ifstream source(file, std::ios::binary);
        z_stream stream{};
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
        int flush = Z_NO_FLUSH;
        do {
            source.read(in.data(), static_cast<std::streamsize>(in.size()));
            stream.next_in = reinterpret_cast<Bytef*>(in.data());
            stream.avail_in = static_cast<uInt>(source.gcount());
            flush = source.good() ? Z_NO_FLUSH : Z_FINISH;
            do {
                stream.next_out = compressed.data();
                stream.avail_out = static_cast<uInt>(compressed.size());
                deflate(&stream, flush);
                const std::size_t produced = compressed.size() - stream.avail_out;
                out.write(reinterpret_cast<const char*>(compressed.data()), static_cast<std::streamsize>(produced));
                outBytes += produced;
            } while (stream.avail_out == 0);
        } while (flush != Z_FINISH);
        deflateEnd(&stream);
    }
    out.close();
    Emit("deflate_s", time.Text());
    Emit("deflate_bytes", outBytes);
    if (!out) throw std::runtime_error("writing " + text::PathToUtf8(outPath) + " failed");
}

}  // namespace

int RunStageVariant(int argc, char** argv) {
    try {
        const Options options = ParseOptions(argc, argv);
        // The run log goes into the copy, as the conversion writes one beside its program.
        app::SetupRunLog(options.to.parent_path().parent_path() / "ferrovane-bench");

        if (options.variant == "backup") {
            MeasureBackup(options);
        } else if (options.variant == "deflate") {
            MeasureDeflate(options);
        } else {
            plan::vxDatabaseProc plan;
            if (options.variant == "program") {
                MeasureProgram(plan, options);
            } else if (options.variant == "unbatched") {
                if (options.baselineRows > 0) CutOldTables(options.from, options.baselineRows);
                IDBMigration::SetWriteBatching(false);
                MeasureProgram(plan, options);
            } else if (options.variant == "paired") {
                plan::vxDatabaseProc limit;
                MeasurePaired(plan, limit, options);
            } else if (options.variant == "limit" || options.variant == "baseline") {
                OpenWithoutBackup(plan, options);
                if (!plan.Init()) throw std::runtime_error("Init failed");
                if (options.variant == "limit")
                    MeasureLimit(plan);
                else
                    MeasureBaseline(plan, options.baselineRows);
            } else {
                throw std::invalid_argument("unknown variant: " + options.variant);
            }
        }
        app::CloseRunLog();
        Emit("maxrss_kb", PeakResidentKb());
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "ferrovane-bench stage-run: " << e.what() << '\n';
    } catch (const sqlite::CppSQLite3Exception& e) {
        std::cerr << "ferrovane-bench stage-run: " << e.message() << '\n';
    }
    return 1;
}

}  // namespace bench
