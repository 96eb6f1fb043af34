// Every copy step of the plan gives the same databases whether SQLite moves the rows in one
// statement or the step writes them row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "migration/IDBMigration.h"
#include "migration/SqlTableCopy.h"
#include "plan/vxDatabaseProc.h"
#include "tests/plan/StepRunner.h"
#include "tests/support/DbBuilder.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace {

using testsupport::DbBuilder;
using testsupport::Rows;

struct Outcome {
    std::vector<plantest::StepResult> results;
    std::vector<std::pair<std::string, Rows>> tables;  // "db/table" and its rows, sorted
};

// The row loop, or a copy in SQL with the text rule applied one of its ways.
struct Way {
    bool sql;
    migration::TextRuleWay rule;
    const char* label;
};
constexpr Way kRowLoop{false, migration::TextRuleWay::Sampled, "row by row"};

Outcome Convert(const Way& way) {
    migration::IDBMigration::SetSqlCopy(way.sql);
    migration::SetTextRuleWay(way.rule);
    testsupport::TempDir dir;
    // Large enough that tables run past the rows the copy samples for the text rule.
    const sample::SampleInstallation sample = sample::WriteSampleInstallation(dir.path(), 30);
    plan::vxDatabaseProc plan;
    Outcome outcome;
    EXPECT_TRUE(plan.Open(text::PathToWide(sample.oldDb), text::PathToWide(sample.serverFolder)));
    EXPECT_TRUE(plan.Init());
    outcome.results = plantest::RunSteps(plan);
    migration::IDBMigration::SetSqlCopy(true);
    migration::SetTextRuleWay(migration::TextRuleWay::Sampled);
    for (const char* name : {"vxservice.db", "vxgamemgr.db", "vxdiskless.db", "vxpudisk.db", "ksafe.db"}) {
        const DbBuilder db(sample.configFolder / name);
        for (const std::string& table :
             db.Select("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name")) {
            // Every column with its type, so that 5 and '5' differ.
            Rows columns = db.Select("SELECT name FROM pragma_table_info('" + table + "')");
            std::string select = "SELECT ";
            for (std::size_t i = 0; i < columns.size(); ++i)
                select += (i ? ",typeof(\"" : "typeof(\"") + columns[i] + "\"),quote(\"" + columns[i] + "\")";
            Rows rows = db.Select(select + " FROM \"" + table + "\"");
            std::sort(rows.begin(), rows.end());
            outcome.tables.emplace_back(std::string(name) + "/" + table, rows);
        }
    }
    return outcome;
}

// In SQL, the text rule goes value by value where the first rows need it and row by row
// elsewhere; with the row check on every column, every row that needs the rule is written
// by the second statement; with fv_text on every column, every value takes that way (with
// fallbacks, filters, converters and shared keys).
TEST(SqlCopy, EveryCopyStepGivesTheSameDatabasesEveryWay) {
    const Outcome byRow = Convert(kRowLoop);
    for (const Way& way : {Way{true, migration::TextRuleWay::Sampled, "in SQL"},
                           Way{true, migration::TextRuleWay::RowCheckEverywhere, "in SQL, row check everywhere"},
                           Way{true, migration::TextRuleWay::EveryValueEverywhere, "in SQL, fv_text everywhere"}}) {
        const Outcome inSql = Convert(way);
        const char* label = way.label;
        ASSERT_EQ(inSql.results.size(), byRow.results.size()) << label;
        for (std::size_t i = 0; i < inSql.results.size(); ++i) {
            EXPECT_EQ(inSql.results[i].ok, byRow.results[i].ok) << label << ", step " << i + 1;
            EXPECT_EQ(inSql.results[i].count, byRow.results[i].count) << label << ", step " << i + 1;
            EXPECT_EQ(inSql.results[i].error, byRow.results[i].error) << label << ", step " << i + 1;
        }
        ASSERT_EQ(inSql.tables.size(), byRow.tables.size()) << label;
        for (std::size_t i = 0; i < inSql.tables.size(); ++i) {
            EXPECT_EQ(inSql.tables[i].first, byRow.tables[i].first) << label;
            EXPECT_TRUE(inSql.tables[i].second == byRow.tables[i].second) << label << ": " << inSql.tables[i].first;
        }
    }
}

}  // namespace
