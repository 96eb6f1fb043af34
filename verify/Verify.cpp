/*
 * Checks a 2018 installation against what the conversion plan would produce. The old data and the
 * 2018 configuration are copied into a temporary folder, the tables each plan step writes are
 * emptied there, and every step runs on the copy. The keys of each step's tables and the write
 * times of its folders are read before and after it runs, so each new row or file is attributed to
 * that step. Each attributed row or file is then looked up in the real installation and compared,
 * giving one StepCheck per step target.
 */
#include "verify/Verify.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>

#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "log/RunTimestamp.h"
#include "migration/DBMigr_Shortcuts.h"
#include "migration/IDBMigration.h"
#include "plan/vxDatabaseProc.h"
#include "platform/FolderCopy.h"
#include "platform/PathFunctions.h"
#include "sqlite/CppSQLite3Exception.h"
#include "text/Ascii.h"
#include "text/PathText.h"

namespace verify {
namespace fs = std::filesystem;

namespace {

// ---- SQLite, read as it is stored ----------------------------------------------------

struct Db {
    // Owns one connection, which is closed on destruction; copying is deleted so that only one
    // object closes it.
    sqlite3* handle = nullptr;
    Db() = default;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db() {
        if (handle) sqlite3_close_v2(handle);
    }
};

// sqlite3_open_v2 usually leaves a handle even on failure, so the message is read from it and the
// Db destructor closes it. Locks held by another connection are waited on for up to 60 seconds.
void Open(Db& db, const fs::path& path, bool readOnly) {
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(text::PathToUtf8(path).c_str(), &db.handle, flags, nullptr) != SQLITE_OK)
        throw std::runtime_error(fmt::format("cannot open '{}': {}", text::PathToUtf8(path), sqlite3_errmsg(db.handle)));
    sqlite3_busy_timeout(db.handle, 60000);
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    // Throws with the SQL text on a prepare error, so a half-built statement is never used.
    Statement(Db& db, const std::string& sql) {
        if (sqlite3_prepare_v2(db.handle, sql.c_str(), -1, &handle, nullptr) != SQLITE_OK)
            throw std::runtime_error(fmt::format("{}: {}", sql, sqlite3_errmsg(db.handle)));
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(handle); }
    // Returns true for each row and false once all rows are read; any other result code throws
    // with the connection's message.
    bool Step() {
        const int rc = sqlite3_step(handle);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(handle)));
    }
};

struct Value {
    // type holds a SQLITE_* code; bytes holds numbers as decimal text and text or blobs as raw
    // bytes.
    int type = SQLITE_NULL;
    std::string bytes;
};

// Integers become decimal text and floats fmt's shortest form, so Bind can parse them back; a
// zero-length text or blob keeps bytes empty, since its pointer may be null.
Value Read(sqlite3_stmt* s, int i) {
    Value v;
    v.type = sqlite3_column_type(s, i);
    switch (v.type) {
        case SQLITE_INTEGER: v.bytes = std::to_string(sqlite3_column_int64(s, i)); break;
        case SQLITE_FLOAT: v.bytes = fmt::format("{}", sqlite3_column_double(s, i)); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* p = v.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, i))
                                                  : sqlite3_column_blob(s, i);
            const int n = sqlite3_column_bytes(s, i);
            if (p && n > 0) v.bytes.assign(static_cast<const char*>(p), static_cast<std::size_t>(n));
            break;
        }
        default: break;
    }
    return v;
}

void Bind(sqlite3_stmt* s, int parameter, const Value& v) {
    switch (v.type) {
        // Inverts Read: numbers are parsed back from their text, and SQLITE_TRANSIENT makes SQLite
        // copy the bytes, which may go away before the statement runs. Any other type, NULL
        // included, binds NULL.
        case SQLITE_INTEGER: sqlite3_bind_int64(s, parameter, std::stoll(v.bytes)); break;
        case SQLITE_FLOAT: sqlite3_bind_double(s, parameter, std::stod(v.bytes)); break;
        case SQLITE_TEXT: sqlite3_bind_text(s, parameter, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
        case SQLITE_BLOB: sqlite3_bind_blob(s, parameter, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT); break;
        default: sqlite3_bind_null(s, parameter); break;
    }
}

bool Same(const Value& a, const Value& b) {
    // Values of the same type compare byte for byte; an integer and a float compare as numbers, so
    // 3 and 3.0 match, while the text "3" never matches the integer 3.
    if (a.type == b.type) return a.bytes == b.bytes;
    const auto numeric = [](int type) { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; };
    return numeric(a.type) && numeric(b.type) && std::stod(a.bytes) == std::stod(b.bytes);
}

std::string Show(const Value& v) {
    switch (v.type) {
        case SQLITE_NULL: return "NULL";
        case SQLITE_BLOB: {
            // Only the first 16 bytes are shown: a 20-byte blob prints as 32 hex digits followed
            // by ...'.
            std::string hex = "x'";
            for (std::size_t i = 0; i < v.bytes.size() && i < 16; ++i)
                hex += fmt::format("{:02x}", static_cast<unsigned char>(v.bytes[i]));
            return hex + (v.bytes.size() > 16 ? "...'" : "'");
        }
        default: return v.bytes;
    }
}

std::string Quote(const std::string& identifier) {
    // Embedded quotes are doubled, so a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : identifier) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The table's name as the catalogue spells it, or nothing when it has no such table.
std::optional<std::string> CatalogueName(Db& db, const std::string& table) {
    // upper() on both sides makes the lookup case-insensitive, so a step that spells a table in
    // another case still finds it.
    Statement s(db, "SELECT name FROM sqlite_master WHERE type='table' AND upper(name)=upper(?);");
    sqlite3_bind_text(s.handle, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (!s.Step()) return std::nullopt;
    return Read(s.handle, 0).bytes;
}

std::vector<std::string> Columns(Db& db, const std::string& table) {
    std::vector<std::string> columns;
    Statement s(db, "PRAGMA table_info(" + Quote(table) + ");");
    while (s.Step()) columns.push_back(Read(s.handle, 1).bytes);
    return columns;
}

// What identifies a row: the primary key, else the first unique index, else every column.
std::vector<std::string> KeyColumns(Db& db, const std::string& table) {
    std::map<int, std::string> primary;
    {
        Statement s(db, "PRAGMA table_info(" + Quote(table) + ");");
        // Column 5 is the column's position in the primary key, 0 for columns outside it; the map
        // sorts by it, so a composite key comes out in key order.
        while (s.Step())
            if (const int pk = sqlite3_column_int(s.handle, 5); pk > 0) primary[pk] = Read(s.handle, 1).bytes;
    }
    std::vector<std::string> key;
    for (const auto& [order, name] : primary) key.push_back(name);
    if (!key.empty()) return key;

    std::vector<std::string> uniqueIndexes;
    {
        Statement s(db, "PRAGMA index_list(" + Quote(table) + ");");
        while (s.Step())
            if (sqlite3_column_int(s.handle, 2) == 1) uniqueIndexes.push_back(Read(s.handle, 1).bytes);
    }
    for (const std::string& index : uniqueIndexes) {
        Statement s(db, "PRAGMA index_info(" + Quote(index) + ");");
        key.clear();
        bool expression = false;
        while (s.Step()) {
            // A NULL name, as for an expression, means the part cannot be selected by name, so
            // such an index is passed over.
            if (sqlite3_column_type(s.handle, 2) == SQLITE_NULL) expression = true;
            key.push_back(Read(s.handle, 2).bytes);
        }
        if (!expression && !key.empty()) return key;
    }
    // With no key and no usable unique index, all columns together identify a row.
    return Columns(db, table);
}

using Key = std::vector<Value>;

std::string KeyId(const Key& key) {
    std::string id;
    // Each value adds its type, byte length and bytes, so the integer 12 gives "1:2:12:" and the
    // text "ab" gives "3:2:ab:"; the length keeps values that contain ':' from running together.
    for (const Value& v : key) id += fmt::format("{}:{}:", v.type, v.bytes.size()) + v.bytes;
    return id;
}

std::string ShowKey(const std::vector<std::string>& columns, const Key& key) {
    std::string shown;
    for (std::size_t i = 0; i < columns.size() && i < key.size(); ++i)
        shown += (i ? "," : "") + columns[i] + "=" + Show(key[i]);
    return shown;
}

std::map<std::string, Key> ReadKeys(Db& db, const std::string& table, const std::vector<std::string>& keyColumns) {
    std::string list;
    for (const auto& c : keyColumns) list += (list.empty() ? "" : ",") + Quote(c);
    std::map<std::string, Key> keys;
    Statement s(db, "SELECT " + list + " FROM " + Quote(table) + ";");
    while (s.Step()) {
        Key key;
        for (int i = 0; i < static_cast<int>(keyColumns.size()); ++i) key.push_back(Read(s.handle, i));
        // Rows with equal key ids collapse into one entry, which happens when the key is all
        // columns and two rows are identical.
        keys.emplace(KeyId(key), std::move(key));
    }
    return keys;
}

// The row of `key`, its values in the order of `columns`; a column the table lacks is absent.
// `noCase`: text keys match ignoring ASCII case, as an option step matches them.
std::optional<std::map<std::string, Value>> FindRow(Db& db, const std::string& table,
                                                    const std::vector<std::string>& keyColumns, const Key& key,
                                                    bool noCase = false) {
    std::string where;
    for (const auto& c : keyColumns)
        where += (where.empty() ? "" : " AND ") + Quote(c) + (noCase ? " IS ? COLLATE NOCASE" : " IS ?");
    Statement s(db, "SELECT * FROM " + Quote(table) + " WHERE " + where + " LIMIT 1;");
    for (std::size_t i = 0; i < key.size(); ++i) Bind(s.handle, static_cast<int>(i) + 1, key[i]);
    if (!s.Step()) return std::nullopt;
    std::map<std::string, Value> row;
    // Names are lowered so that Compare can look columns up whatever case either database uses.
    for (int i = 0; i < sqlite3_column_count(s.handle); ++i)
        row[text::LowerAscii(std::string(sqlite3_column_name(s.handle, i)))] = Read(s.handle, i);
    return row;
}

// A consistent copy of a database that may be in use, read through a read-only connection.
void Snapshot(const fs::path& from, const fs::path& to) {
    Db source, target;
    Open(source, from, true);
    if (sqlite3_open_v2(text::PathToUtf8(to).c_str(), &target.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw std::runtime_error(fmt::format("cannot create '{}'", text::PathToUtf8(to)));
    // The online backup API copies from a read-only connection, so the copy is consistent even
    // while another process writes the source.
    sqlite3_backup* backup = sqlite3_backup_init(target.handle, "main", source.handle, "main");
    if (!backup) throw std::runtime_error(fmt::format("cannot copy '{}': {}", text::PathToUtf8(from), sqlite3_errmsg(target.handle)));
    int rc;
    // -1 copies all pages in one step; while the source is busy or locked, the step is retried
    // every 50 ms with no limit.
    while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        sqlite3_sleep(50);
    // The backup is finished before rc is checked, so the backup object is released on failure
    // too.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(fmt::format("cannot copy '{}': {}", text::PathToUtf8(from), sqlite3_errstr(rc)));
}

std::optional<std::string> FileBytes(const fs::path& file) {
    // Missing, non-regular or unreadable files give nullopt; otherwise the whole file is read in
    // binary.
    if (!platform::IsRegularFile(file)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- the scratch copy -------------------------------------------------------------------

fs::path Trimmed(fs::path folder) {
    // A folder given with a trailing separator, such as C:/data/, has an empty filename; its
    // parent C:/data makes filename() return data later on.
    if (folder.filename().empty() && folder.has_parent_path()) folder = folder.parent_path();
    return folder;
}

class Scratch {
public:
    Scratch() {
        std::error_code ec;
        const fs::path base = fs::temp_directory_path(ec);
        if (ec) throw std::runtime_error("no temporary folder: " + ec.message());
        std::random_device random;
        // create_directory reports false for a folder that already exists, so a name already in
        // use is skipped rather than shared; after 100 tries the constructor throws.
        for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
            const fs::path root = base / fmt::format("ferrovane-verify-{}-{:08x}", logging::RunTimestamp(), random());
            if (fs::create_directory(root, ec)) root_ = root;
        }
        if (root_.empty()) throw std::runtime_error("cannot create a folder in " + text::PathToUtf8(base));
    }
    ~Scratch() {
        std::error_code ec;
        // Removes the whole scratch tree; errors are ignored because a destructor must not throw.
        fs::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

bool IsDatabaseName(const fs::path& file) { return text::LowerAscii(text::PathToUtf8(file.extension())) == ".db"; }

// Files of a database in use or of a backup: nothing the plan reads.
bool Skipped(const fs::path& file) {
    // Names are compared in lower case, so -WAL and .ZIP files are skipped too.
    const std::string name = text::LowerAscii(text::PathToUtf8(file.filename()));
    for (const char* tail : {"-journal", "-wal", "-shm", ".zip", ".lock"})
        if (name.size() >= std::string_view(tail).size() && name.ends_with(tail)) return true;
    return false;
}

// One target of one step: a table, or a folder of files.
struct Target {
    // step is an index into the plan's steps, not the 1-based number shown.
    std::size_t step = 0;
    std::string path;   // scratch database or folder (UTF-8)
    std::string table;  // empty: a folder
    std::vector<std::string> keyColumns;
    std::vector<std::string> assignedColumns;  // the table's key, where the step assigns it: not compared
    bool keysIgnoreCase = false;
    std::map<std::string, Key> keys;  // written by the step: key id -> key (files: path -> path)
    std::string error;
};

// A time no file of the scratch copy has: files still carrying it were not written.
const fs::file_time_type kUntouched = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);

std::map<std::string, fs::file_time_type> MarkFiles(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> marks;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return marks;
    // Errors end the walk quietly, so part of a folder may go unmarked.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Each file is set back to kUntouched and the time then read back is stored, so a file
        // system that rounds times still compares equal until something rewrites the file.
        fs::last_write_time(it->path(), kUntouched, ec);
        marks[text::PathToUtf8(it->path().lexically_relative(folder))] = fs::last_write_time(it->path(), ec);
    }
    return marks;
}

std::vector<std::string> WrittenFiles(const fs::path& folder, const std::map<std::string, fs::file_time_type>& marks) {
    std::vector<std::string> written;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return written;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = text::PathToUtf8(it->path().lexically_relative(folder));
        auto mark = marks.find(relative);
        // A file absent from the marks is new, and one whose time moved was rewritten; both count
        // as written by the step.
        if (mark == marks.end() || fs::last_write_time(it->path(), ec) != mark->second) written.push_back(relative);
    }
    return written;
}

void Compare(StepCheck& check, const std::vector<std::string>& columns, Db& scratch, Db* real,
             const std::optional<std::string>& realTable, const Target& target) {
    // A scratch row is expected in the real database. It counts as missing when the real file or
    // table is absent or no row has its key. It counts as different when any compared column
    // differs or is absent there.
    for (const auto& [id, key] : target.keys) {
        const auto expected = FindRow(scratch, target.table, target.keyColumns, key);
        if (!expected) continue;  // a later step of the plan removed it
        ++check.expected;
        std::optional<std::map<std::string, Value>> found;
        if (real && realTable) found = FindRow(*real, *realTable, target.keyColumns, key, target.keysIgnoreCase);
        Mismatch mismatch{ShowKey(target.keyColumns, key), {}};
        if (!found) {
            ++check.missing;
        } else {
            ++check.found;
            for (const std::string& column : columns) {
                if (std::any_of(target.assignedColumns.begin(), target.assignedColumns.end(),
                                [&](const std::string& a) { return text::EqualsIgnoringAsciiCase(a, column); }))
                    continue;
                const std::string lower = text::LowerAscii(column);
                auto want = expected->find(lower);
                auto have = found->find(lower);
                if (want == expected->end()) continue;
                const bool keyColumn = std::any_of(target.keyColumns.begin(), target.keyColumns.end(),
                                                   [&](const std::string& k) { return text::EqualsIgnoringAsciiCase(k, column); });
                // When keys ignore case, a key column whose texts have the same type and differ
                // only in ASCII case still counts as the same.
                const bool same = have != found->end() &&
                                  (Same(want->second, have->second) ||
                                   (target.keysIgnoreCase && keyColumn && want->second.type == have->second.type &&
                                    text::EqualsIgnoringAsciiCase(want->second.bytes, have->second.bytes)));
                if (!same) mismatch.columns.push_back(column);
            }
            if (mismatch.columns.empty()) continue;
            ++check.different;
        }
        // Only the first kShownMismatches are kept; a missing row keeps an empty column list,
        // which FormatCheck prints as missing.
        if (check.firstMismatches.size() < kShownMismatches) check.firstMismatches.push_back(std::move(mismatch));
    }
}

}  // namespace

// True only when every check passes, so an empty result is true.
bool Result::AllThere() const {
    for (const auto& check : checks)
        if (!check.AllThere()) return false;
    return true;
}

Result Verify(const fs::path& source, const fs::path& installFolder, const platform::DriveMap& drives) {
    // Both folders must hold a recognisable installation; otherwise an error is thrown before
    // anything is copied.
    const datapaths::Game15DBPath oldLocation(source);
    if (!oldLocation.IsValid())
        throw std::runtime_error(fmt::format("'{}' holds no old installation", text::PathToUtf8(source)));
    const datapaths::Game18DBPath newLocation(installFolder);
    if (!newLocation.IsValid())
        throw std::runtime_error(fmt::format("'{}' holds no 2018 installation", text::PathToUtf8(installFolder)));
    const fs::path oldData = Trimmed(oldLocation.Folder());
    const fs::path config = Trimmed(newLocation.Folder());
    // realNew is the 2018 root: the configuration folder's parent, which also holds client.
    const fs::path realNew = config.parent_path();

    // The copies the plan runs on: old data as files (nothing writes them), the 2018
    // databases through read-only connections, the client folder for the icons.
    Scratch scratch;
    // The copies keep the real folder names, so paths under scratch/new mirror the installation.
    const fs::path scratchOld = scratch.Root() / "old" / oldData.filename();
    const fs::path scratchNew = scratch.Root() / "new";
    const fs::path scratchConfig = scratchNew / config.filename();
    if (!platform::CopyFolderTree(oldData, scratchOld))
        throw std::runtime_error(fmt::format("cannot copy '{}'", text::PathToUtf8(oldData)));
    fs::create_directories(scratchConfig);
    // Only top-level regular files of the configuration folder are copied; databases go through
    // Snapshot so that a live database is copied consistently.
    for (const auto& entry : fs::directory_iterator(config)) {
        if (!entry.is_regular_file() || Skipped(entry.path())) continue;
        const fs::path copy = scratchConfig / entry.path().filename();
        if (IsDatabaseName(entry.path()))
            Snapshot(entry.path(), copy);
        else
            fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
    }
    if (platform::IsDirectory(realNew / "client") && !platform::CopyFolderTree(realNew / "client", scratchNew / "client"))
        throw std::runtime_error(fmt::format("cannot copy '{}'", text::PathToUtf8(realNew / "client")));

    plan::vxDatabaseProc plan(drives);
    plan.SetBackupEnabled(false);
    // The plan is opened on the scratch copies, never on the installation itself.
    if (!plan.Open(text::PathToWide(scratchOld), text::PathToWide(scratchConfig)))
        throw std::runtime_error("the plan cannot open the copies");
    if (!plan.Init()) throw std::runtime_error("the plan cannot be built");
    const auto& steps = plan.steps();
    // Custom shortcut icons lie anywhere under the old product folder, of which only the
    // data folder was copied: they are read where they are.
    for (const auto& step : steps)
        if (auto shortcuts = std::dynamic_pointer_cast<migration::DBMigr_Shortcuts>(step))
            shortcuts->oldRoot = text::PathToUtf8(oldData.parent_path());

    // Where a scratch file stands in the installation.
    const fs::path scratchBase = fs::weakly_canonical(scratchNew);
    // Maps a scratch path to the installation, so scratch/new/config/x.db becomes
    // realNew/config/x.db. weakly_canonical first resolves .. and links on both sides; a result
    // that is empty or starts with .. lies outside the copy and throws.
    const auto realPath = [&](const std::string& scratchPath) {
        const fs::path relative = fs::weakly_canonical(fs::path(scratchPath)).lexically_relative(scratchBase);
        if (relative.empty() || *relative.begin() == "..")
            throw std::runtime_error(fmt::format("'{}' lies outside the 2018 installation", scratchPath));
        return realNew / relative;
    };

    // The tables the copying steps write start empty, so that every row found there after
    // a step is that step's.
    std::vector<Target> targets;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (const auto& [path, table] : steps[i]->WrittenTables()) {
            // The aggregate fills step, path and table; keys stay empty until the steps run.
            Target target{i, path, table, {}, {}, false, {}, {}};
            target.keysIgnoreCase = steps[i]->KeysIgnoreCase();
            if (!table.empty()) {
                Db db;
                // The database is opened read-write without create, so a scratch database that
                // does not exist throws here.
                Open(db, fs::path(path), false);
                // A table missing from the copy gets no key columns, so it is neither emptied nor
                // compared; its check still appears, with zero counts.
                if (auto name = CatalogueName(db, table)) {
                    target.keyColumns = KeyColumns(db, *name);
                    // When the step names its own row identity, the table's key moves to
                    // assignedColumns and is skipped in Compare, and rows are matched by the
                    // identity.
                    if (const auto identity = steps[i]->RowIdentity(); !identity.empty()) {
                        target.assignedColumns = target.keyColumns;
                        target.keyColumns = identity;
                    }
                    char* error = nullptr;
                    // sqlite3_exec allocates the error text, which sqlite3_free releases after it
                    // is copied.
                    if (sqlite3_exec(db.handle, ("DELETE FROM " + Quote(*name) + ";").c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
                        const std::string text = error ? error : "";
                        sqlite3_free(error);
                        throw std::runtime_error(fmt::format("cannot empty {} of the copy: {}", table, text));
                    }
                }
            }
            targets.push_back(std::move(target));
        }
    }

    // Every step runs, the fix-ups too, so the rows end as the conversion leaves them.
    std::vector<std::string> stepErrors(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Before the step runs, this records the keys already in its tables, written by earlier
        // steps, and marks the files in its folders.
        std::map<std::size_t, std::map<std::string, Key>> before;
        std::map<std::size_t, std::map<std::string, fs::file_time_type>> marks;
        for (std::size_t t = 0; t < targets.size(); ++t) {
            if (targets[t].step != i) continue;
            if (targets[t].table.empty()) {
                marks[t] = MarkFiles(fs::path(targets[t].path));
            } else if (!targets[t].keyColumns.empty()) {
                Db db;
                Open(db, fs::path(targets[t].path), true);
                before[t] = ReadKeys(db, targets[t].table, targets[t].keyColumns);
            }
        }
        try {
            // A failing step is recorded and logged, and the loop goes on, so later steps still
            // run on whatever it left.
            steps[i]->Migrate();
        } catch (...) {
            stepErrors[i] = migration::FailureReason(std::current_exception());
            logging::warn("verify: step {} '{}' failed on the copy: {}", i + 1, steps[i]->name, stepErrors[i]);
        }
        // Key ids absent before the step are its rows: a table holding A and B before and A, B and
        // C after gives the step C.
        for (auto& [t, keys] : before) {
            Db db;
            Open(db, fs::path(targets[t].path), true);
            for (auto& [id, key] : ReadKeys(db, targets[t].table, targets[t].keyColumns))
                if (!keys.contains(id)) targets[t].keys.emplace(id, std::move(key));
        }
        // A written file's key is its relative path, held as a single text value.
        for (auto& [t, fileMarks] : marks)
            for (const std::string& file : WrittenFiles(fs::path(targets[t].path), fileMarks))
                targets[t].keys.emplace(file, Key{Value{SQLITE_TEXT, file}});
    }

    // The tables began empty, so every row left in them is the plan's. A row that a later
    // step gave another key (a group id rewritten) belongs to the last step copying into
    // that table.
    std::map<std::pair<std::string, std::string>, std::size_t> lastOfTable;
    // Keyed by file and lowercased name, so one table spelled two ways counts once; later targets
    // overwrite earlier ones, which leaves the last.
    for (std::size_t t = 0; t < targets.size(); ++t)
        if (!targets[t].table.empty() && !targets[t].keyColumns.empty())
            lastOfTable[{targets[t].path, text::LowerAscii(targets[t].table)}] = t;
    for (const auto& [table, last] : lastOfTable) {
        std::set<std::string> attributed;
        for (const Target& target : targets)
            if (target.path == table.first && text::LowerAscii(target.table) == table.second)
                for (const auto& [id, key] : target.keys) attributed.insert(id);
        Db db;
        Open(db, fs::path(table.first), true);
        for (auto& [id, key] : ReadKeys(db, targets[last].table, targets[last].keyColumns))
            if (!attributed.contains(id)) targets[last].keys.emplace(id, std::move(key));
    }

    Result result;
    for (Target& target : targets) {
        StepCheck check;
        // Checks are numbered from 1, matching the step numbers in the log.
        check.number = static_cast<int>(target.step) + 1;
        check.step = steps[target.step]->name;
        check.error = stepErrors[target.step];
        if (target.table.empty()) {
            const fs::path realFolder = realPath(target.path);
            // A folder is named by its path relative to the installation root.
            check.table = text::PathToUtf8(realFolder.lexically_relative(realNew));
            for (const auto& [file, key] : target.keys) {
                // Files that later steps removed from the copy are not expected. A file is found
                // when it exists in the real folder, and it is different unless the bytes match
                // exactly.
                const auto expected = FileBytes(fs::path(target.path) / file);
                if (!expected) continue;
                ++check.expected;
                const auto found = FileBytes(realFolder / file);
                if (found) ++check.found;
                if (found && *found == *expected) continue;
                if (found) ++check.different; else ++check.missing;
                if (check.firstMismatches.size() < kShownMismatches)
                    check.firstMismatches.push_back({file, found ? std::vector<std::string>{"content"} : std::vector<std::string>{}});
            }
        } else {
            check.table = target.table;
            if (!target.keyColumns.empty()) {
                Db scratchDb;
                Open(scratchDb, fs::path(target.path), true);
                // Non-empty key columns mean the table was found in the catalogue during setup, so
                // this lookup succeeds; the catalogue spelling replaces the step's, and Compare
                // reads the scratch table under it.
                const std::string table = *CatalogueName(scratchDb, target.table);
                target.table = table;
                const std::vector<std::string> columns = Columns(scratchDb, table);
                const fs::path realDb = realPath(target.path);
                std::unique_ptr<Db> real;
                std::optional<std::string> realTable;
                // With no real database, real stays null and every expected row counts as missing.
                if (platform::IsRegularFile(realDb)) {
                    real = std::make_unique<Db>();
                    Open(*real, realDb, true);
                    realTable = CatalogueName(*real, table);
                }
                Compare(check, columns, scratchDb, real.get(), realTable, target);
            }
        }
        result.checks.push_back(std::move(check));
    }
    return result;
}

std::vector<std::string> FormatCheck(const StepCheck& check) {
    std::vector<std::string> lines;
    // One header line gives the number, the step name or -, the table, and the counts of expected,
    // found, missing and different rows.
    lines.push_back(fmt::format("{:2d} {} {}: 应有 {}，找到 {}，缺少 {}，不同 {}", check.number,
                                check.step.empty() ? "-" : check.step, check.table, check.expected, check.found,
                                check.missing, check.different));
    if (!check.error.empty()) lines.push_back("    转换时此步骤失败: " + check.error);
    for (const Mismatch& m : check.firstMismatches) {
        // An empty column list marks a missing row; otherwise the differing columns are listed.
        if (m.columns.empty()) {
            lines.push_back("    缺少 " + m.key);
        } else {
            std::string columns;
            for (const auto& c : m.columns) columns += (columns.empty() ? "" : ",") + c;
            lines.push_back("    不同 " + m.key + ": " + columns);
        }
    }
    const std::uint64_t shown = check.firstMismatches.size();
    // Mismatches beyond those shown are summed: with 3 missing, 9 different and 5 shown, the last
    // line reports 7 more.
    if (check.missing + check.different > shown)
        lines.push_back(fmt::format("    ……另有 {} 处", check.missing + check.different - shown));
    return lines;
}

}  // namespace verify
