#include "plan/BlockListCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "migration/IDBMigration.h"
#include "migration/MigrationError.h"
#include "migration/SqlText.h"
#include "plan/PlanMaps.h"
#include "sqlite/CppSQLite3DB.h"
#include "text/Ascii.h"
#include "text/Encoding.h"

namespace plan {
namespace {

// What a block list copy keeps while it plans the ids: the target's ids and names, the names
// and ids it gave. Two stores with one interface: in memory for lists of an ordinary size
// (flat hash maps, PlanMaps.h); in a private temporary database for long lists, so that the
// step's memory does not grow with them (IdStore moves from one to the other).
//
// Ids taken in the target: both old lists number from 1, so a whole list may meet taken ids;
// each search jumps over a run of taken ids it has walked before instead of walking it again,
// which keeps a list of thousands from costing millions of lookups.
//
// A store keeps the runs: RunEnd(start) is the highest id known to be taken in the run that
// starts at a taken id, SetRunEnd records what a walk learnt.
template <typename Store>
std::int64_t WalkToFreeId(Store& store, std::int64_t id, std::vector<std::int64_t>& walked) {
    walked.clear();
    for (auto last = store.RunEnd(id); last; last = store.RunEnd(id)) {
        const std::int64_t end = std::max(*last, id);
        if (end == std::numeric_limits<std::int64_t>::max())
            throw migration::MigrationError("no free id at or above " +
                                            std::to_string(walked.empty() ? id : walked.front()));
        walked.push_back(id);
        id = end + 1;
    }
    for (std::int64_t seen : walked) store.SetRunEnd(seen, id - 1);
    return id;
}

class MemoryIdPlan {
public:
    void Take(std::int64_t id) { runs_.Insert(id, id); }
    std::int64_t FirstFreeFrom(std::int64_t id) { return WalkToFreeId(*this, id, walked_); }
    std::optional<std::int64_t> RunEnd(std::int64_t start) { return Found(runs_.Find(start)); }
    void SetRunEnd(std::int64_t start, std::int64_t last) { *runs_.Insert(start, last).first = last; }

    void AddTargetName(std::string_view name, std::int64_t id) {
        auto [at, added] = targetNames_.Insert(name, id);
        if (!added && id < *at) *at = id;
    }
    std::optional<std::int64_t> TargetName(std::string_view utf8, std::string_view raw) {
        std::optional<std::int64_t> id = Found(targetNames_.Find(utf8));
        if (raw != utf8)
            if (auto other = Found(targetNames_.Find(raw)); other && (!id || *other < *id)) id = other;
        return id;
    }

    std::optional<std::int64_t> Given(std::string_view utf8) { return Found(given_.Find(utf8)); }
    void Give(std::string_view utf8, std::int64_t id) { given_.Insert(utf8, id); }

    std::optional<std::int64_t> IdOf(std::int64_t old) { return Found(ids_.Find(old)); }
    void Map(std::int64_t old, std::int64_t id) { ids_.Insert(old, id); }

    // Hands every entry to `store`, a plan that starts empty.
    template <typename Store>
    void CopyInto(Store& store) const {
        runs_.ForEach([&](std::int64_t start, std::int64_t last) {
            store.Take(start);
            store.SetRunEnd(start, last);
        });
        targetNames_.ForEach([&](std::string_view name, std::int64_t id) { store.AddTargetName(name, id); });
        given_.ForEach([&](std::string_view name, std::int64_t id) { store.Give(name, id); });
        ids_.ForEach([&](std::int64_t old, std::int64_t id) { store.Map(old, id); });
    }

private:
    static std::optional<std::int64_t> Found(const std::int64_t* value) {
        return value ? std::optional<std::int64_t>(*value) : std::nullopt;
    }

    IdMap runs_;  // a taken id -> RunEnd
    std::vector<std::int64_t> walked_;
    NameMap targetNames_, given_;
    IdMap ids_;
};

// The same in a private temporary database (CppSQLite3DB::openScratch).
class IdPlan {
public:
    IdPlan() {
        db_.openScratch();
        db_.exec("CREATE TABLE runs(start INTEGER PRIMARY KEY, last INTEGER NOT NULL);"
                 "CREATE TABLE targetnames(name TEXT PRIMARY KEY, id INTEGER NOT NULL) WITHOUT ROWID;"
                 "CREATE TABLE given(name TEXT PRIMARY KEY, id INTEGER NOT NULL) WITHOUT ROWID;"
                 "CREATE TABLE ids(old INTEGER PRIMARY KEY, new INTEGER NOT NULL);"
                 // Never committed: the database is private and goes with the plan.
                 "BEGIN;");
        runOf_ = db_.prepare("SELECT last FROM runs WHERE start=?;");
        take_ = db_.prepare("INSERT OR IGNORE INTO runs VALUES(?1,?1);");
        setRun_ = db_.prepare("UPDATE runs SET last=? WHERE start=?;");
        targetName_ = db_.prepare("SELECT min(id) FROM targetnames WHERE name=? OR name=?;");
        addTargetName_ = db_.prepare(
            "INSERT INTO targetnames VALUES(?1,?2) ON CONFLICT(name) DO UPDATE SET id=min(id,excluded.id);");
        givenName_ = db_.prepare("SELECT id FROM given WHERE name=?;");
        give_ = db_.prepare("INSERT OR IGNORE INTO given VALUES(?,?);");
        idOf_ = db_.prepare("SELECT new FROM ids WHERE old=?;");
        map_ = db_.prepare("INSERT OR IGNORE INTO ids VALUES(?,?);");
    }

    void Take(std::int64_t id) {
        take_.bind(1, id);
        take_.execute();
    }
    std::int64_t FirstFreeFrom(std::int64_t id) { return WalkToFreeId(*this, id, walked_); }
    std::optional<std::int64_t> RunEnd(std::int64_t start) { return Single(runOf_, start); }
    void SetRunEnd(std::int64_t start, std::int64_t last) {
        setRun_.bind(1, last);
        setRun_.bind(2, start);
        setRun_.execute();
    }

    // A rule of the target by its name; the lowest id of a name wins.
    void AddTargetName(std::string_view name, std::int64_t id) {
        const std::string text(name);
        addTargetName_.bind(1, text.c_str());
        addTargetName_.bind(2, id);
        addTargetName_.execute();
    }
    std::optional<std::int64_t> TargetName(std::string_view utf8, std::string_view raw) {
        const std::string first(utf8), second(raw);
        targetName_.bind(1, first.c_str());
        targetName_.bind(2, second.c_str());
        return Single(targetName_);
    }

    // The id this run gave a name first.
    std::optional<std::int64_t> Given(std::string_view utf8) {
        const std::string text(utf8);
        givenName_.bind(1, text.c_str());
        return Single(givenName_);
    }
    void Give(std::string_view utf8, std::int64_t id) {
        const std::string text(utf8);
        give_.bind(1, text.c_str());
        give_.bind(2, id);
        give_.execute();
    }

    // Old id -> new id.
    std::optional<std::int64_t> IdOf(std::int64_t old) { return Single(idOf_, old); }
    void Map(std::int64_t old, std::int64_t id) {
        map_.bind(1, old);
        map_.bind(2, id);
        map_.execute();
    }

private:
    // The first column of the first row, or nothing for no row or NULL.
    static std::optional<std::int64_t> Single(sqlite::CppSQLite3Statement& statement) {
        std::optional<std::int64_t> value;
        {
            auto row = statement.query();
            if (!row.atEnd() && row.columnType(0) != SQLITE_NULL) value = row.int64Value(0);
        }
        statement.reset();
        return value;
    }
    static std::optional<std::int64_t> Single(sqlite::CppSQLite3Statement& statement, std::int64_t key) {
        statement.bind(1, key);
        return Single(statement);
    }

    sqlite::CppSQLite3DB db_;
    std::vector<std::int64_t> walked_;
    sqlite::CppSQLite3Statement runOf_, take_, setRun_, targetName_, addTargetName_, givenName_, give_, idOf_, map_;
};

// Entries (taken ids, names, rules) above which a plan moves out of memory.
constexpr std::int64_t kLongList = 20000;

// The plan's store: in memory until it holds kLongList entries, then in a temporary database.
class IdStore {
    // Runs `f` on the store in use.
    template <typename F>
    auto On(F f) {
        return memory_ ? f(*memory_) : f(*database_);
    }

public:
    void Take(std::int64_t id) {
        Adding();
        On([&](auto& store) { store.Take(id); });
    }
    std::int64_t FirstFreeFrom(std::int64_t id) {
        return On([&](auto& store) { return store.FirstFreeFrom(id); });
    }
    void AddTargetName(std::string_view name, std::int64_t id) {
        Adding();
        On([&](auto& store) { store.AddTargetName(name, id); });
    }
    std::optional<std::int64_t> TargetName(std::string_view utf8, std::string_view raw) {
        return On([&](auto& store) { return store.TargetName(utf8, raw); });
    }
    std::optional<std::int64_t> Given(std::string_view utf8) {
        return On([&](auto& store) { return store.Given(utf8); });
    }
    void Give(std::string_view utf8, std::int64_t id) {
        Adding();
        On([&](auto& store) { store.Give(utf8, id); });
    }
    std::optional<std::int64_t> IdOf(std::int64_t old) {
        return On([&](auto& store) { return store.IdOf(old); });
    }
    void Map(std::int64_t old, std::int64_t id) {
        Adding();
        On([&](auto& store) { store.Map(old, id); });
    }

private:
    // Counts an entry about to be added (an upper bound: adding may replace one).
    void Adding() {
        if (!memory_ || ++entries_ < kLongList) return;
        database_ = std::make_unique<IdPlan>();
        memory_->CopyInto(*database_);
        memory_.reset();
    }

    std::unique_ptr<MemoryIdPlan> memory_ = std::make_unique<MemoryIdPlan>();
    std::unique_ptr<IdPlan> database_;
    std::int64_t entries_ = 0;
};

// True when the table's one key column is an INTEGER column named id.
bool KeyedByIntegerId(sqlite::CppSQLite3DB& db, const std::string& table) {
    const std::string sql = "PRAGMA table_info('" + migration::EscapeLiteral(table) + "');";
    int keys = 0;
    bool idKey = false;
    for (auto q = db.query(sql.c_str()); !q.atEnd(); q.next()) {
        if (q.intOr(q.columnIndex("pk"), 0) <= 0) continue;
        ++keys;
        idKey = text::EqualsIgnoringAsciiCase(q.textOr(q.columnIndex("name"), ""), "id") &&
                text::EqualsIgnoringAsciiCase(q.textOr(q.columnIndex("type"), ""), "INTEGER");
    }
    return keys == 1 && idKey;
}

// The target's rules by name. A name is matched as SQLite compares the column: byte for
// byte under the BINARY collation, from the plan's copy of the names; another collation asks
// SQLite each time.
class TargetNames {
public:
    TargetNames(sqlite::CppSQLite3DB& target, const std::string& table, const std::string& column, IdStore& plan)
        : target_(target),
          plan_(plan),
          byName_("SELECT min(id) FROM " + migration::QuoteIdentifier(table) + " WHERE " +
                  migration::QuoteIdentifier(column) + "=? OR " + migration::QuoteIdentifier(column) + "=?;") {
        const char* collation = nullptr;
        binary_ = sqlite3_table_column_metadata(target.handle(), "main", table.c_str(), column.c_str(), nullptr,
                                                &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
                  collation && text::EqualsIgnoringAsciiCase(collation, "BINARY");
    }

    // Whether the plan keeps the target's names (AddTargetName) for Find.
    bool kept() const { return binary_; }

    // The lowest id whose name is either form, as a scan of the table would meet it first.
    std::optional<std::int64_t> Find(std::string_view utf8, std::string_view raw) {
        if (!binary_) {
            auto statement = target_.prepare(byName_.c_str());
            const std::string first(utf8), second(raw);
            statement.bind(1, first.c_str());
            statement.bind(2, second.c_str());
            auto found = statement.query();
            if (found.atEnd() || found.columnType(0) == SQLITE_NULL) return std::nullopt;
            return found.int64Value(0);
        }
        return plan_.TargetName(utf8, raw);
    }

private:
    sqlite::CppSQLite3DB& target_;
    IdStore& plan_;
    std::string byName_;
    bool binary_ = false;
};

// Gives every rule of the old list the id it lands under: a name the target or this list
// already holds keeps that id; any other rule its old id where that is free, else the next
// free id above it. Rules are planned in the order they come, each once: a rule that comes
// again (its row read a second time) gets the id it got.
class RulePlanner {
public:
    // Reads the target: every id is taken, every name kept where the plan matches names itself.
    RulePlanner(sqlite::CppSQLite3DB& target, const BlockListCopy& step)
        : names_(target, step.tables.second, step.nameColumn, plan_) {
        const std::string targetRows =
            "SELECT id" + (names_.kept() ? ", " + migration::QuoteIdentifier(step.nameColumn) : std::string()) +
            " FROM " + migration::QuoteIdentifier(step.tables.second) + ";";
        for (auto q = target.query(targetRows.c_str()); !q.atEnd(); q.next()) {
            const std::int64_t id = q.int64Value(0);
            plan_.Take(id);
            if (!names_.kept()) continue;
            if (const char* name = q.text(1)) plan_.AddTargetName(name, id);  // NULL names nothing
        }
    }

    // True when finding a name asks the plan alone, never the target: rules can then be
    // planned while the copy writes the target.
    bool PlansWithoutTheTarget() const { return names_.kept(); }

    // The id of the rule with `oldId` and `name` (the old bytes; empty for a NULL name, or
    // for every rule of a list without names).
    //
    // Planned before the copy, rules are looked up later by their old id (IdOf), so the plan
    // keeps it. Planned as the copy reads them, a rule read again finds the id its name was
    // given, and the plan keeps no old ids.
    std::int64_t IdFor(std::int64_t oldId, std::string_view name, bool hasName) {
        const bool byOldId = !PlansWithoutTheTarget();
        if (byOldId)
            if (auto known = plan_.IdOf(oldId)) return *known;
        // A name in ASCII or UTF-8 is its own UTF-8 form: no copy of it.
        std::string converted;
        std::string_view utf8 = name;
        if (!text::IsAsciiOrUtf8(name)) {
            converted = text::ToUtf8(name);
            if (!converted.empty()) utf8 = converted;
        }
        std::optional<std::int64_t> id = plan_.Given(utf8);
        if (id && !byOldId) return *id;
        // The stored name may be the old bytes or their UTF-8 form.
        if (!id && hasName) id = names_.Find(utf8, name);
        if (!id) id = plan_.FirstFreeFrom(oldId);
        plan_.Take(*id);
        plan_.Give(utf8, *id);
        if (byOldId) plan_.Map(oldId, *id);
        return *id;
    }

    std::optional<std::int64_t> IdOf(std::int64_t oldId) { return plan_.IdOf(oldId); }

private:
    IdStore plan_;
    TargetNames names_;
};

// The old list's column that names a rule: the one the step copies into the name column.
std::string OldNameColumn(const BlockListCopy& step) {
    for (const auto& [source, target] : step.fieldMap)
        if (text::EqualsIgnoringAsciiCase(target, step.nameColumn)) return source;
    return step.nameColumn;
}

// Plans every rule before the copy, from the old list read on its own.
void PlanFirst(RulePlanner& planner, const BlockListCopy& step, const std::string& nameColumn) {
    sqlite::CppSQLite3DB source;
    migration::OpenSourceWithTable(source, step.dbPaths.first, step.tables.first);
    const std::string from = " FROM " + step.tables.first + (step.where.empty() ? std::string() : " WHERE " + step.where);
    std::string idColumn;
    bool hasName = false;
    {
        auto columns = source.query(("SELECT *" + from + " LIMIT 0;").c_str());
        for (int i = 0; i < columns.columnCount(); ++i) {
            const std::string column = columns.columnName(i);
            if (text::EqualsIgnoringAsciiCase(column, "id")) idColumn = column;
            if (text::EqualsIgnoringAsciiCase(column, nameColumn)) hasName = true;
        }
    }
    if (idColumn.empty()) return;
    const std::string select = "SELECT " + migration::QuoteIdentifier(idColumn) +
                               (hasName ? ", " + migration::QuoteIdentifier(nameColumn) : std::string()) + from + ";";
    for (auto q = source.query(select.c_str()); !q.atEnd(); q.next()) {
        if (q.columnType(0) != SQLITE_INTEGER) continue;
        const char* name = hasName ? q.text(1) : nullptr;
        planner.IdFor(q.int64Value(0), name ? name : "", hasName);
    }
}

}  // namespace

BlockListCopy::BlockListCopy(std::string name, migration::TextPair dbPaths, migration::TextPair tables,
                             migration::FieldMap fieldMap, std::string where, std::string nameColumn)
    : DBMigrTable(std::move(name), std::move(dbPaths), std::move(tables), std::move(fieldMap), std::move(where)),
      nameColumn(std::move(nameColumn)) {}

std::uint32_t BlockListCopy::Migrate() {
    // The row converter under "id" (BeforeCopy) lives only for one Migrate.
    struct Forget {
        BlockListCopy& step;
        ~Forget() { step.rowConverters.erase("id"); }
    } forget{*this};
    return DBMigrTable::Migrate();
}

// The converter plans each rule as the copy reads it, where the plan needs nothing of the
// target; otherwise every rule is planned first and the converter only looks ids up.
void BlockListCopy::BeforeCopy(sqlite::CppSQLite3DB& target) {
    if (!KeyedByIntegerId(target, tables.second)) return;
    auto planner = std::make_shared<RulePlanner>(target, *this);
    const std::string nameColumn = OldNameColumn(*this);
    const bool planAsRead = planner->PlansWithoutTheTarget();
    if (!planAsRead) PlanFirst(*planner, *this, nameColumn);
    rowConverters["id"] = {nameColumn, [planner, planAsRead](std::string_view old, std::string_view name) {
                               // Only an integer is a rule's id; anything else is no rule's.
                               const auto oldId = text::CanonicalInteger(old);
                               if (!oldId) return std::string(old);
                               if (planAsRead) return std::to_string(planner->IdFor(*oldId, name, true));
                               const auto id = planner->IdOf(*oldId);
                               return id ? std::to_string(*id) : std::string(old);
                           }};
}

}  // namespace plan
