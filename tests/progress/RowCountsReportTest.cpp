// The run report carries each copying step's row counts, agreeing with its list line, and
// a failing row with its reason.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "app/progress/RunReport.h"
#include "migration/DBMigrFunctor.h"
#include "migration/DBMigrTable.h"
#include "tests/progress/RunFixture.h"
#include "tests/support/DbBuilder.h"
#include "text/Encoding.h"
#include "tools/sample/SampleInstallation.h"

namespace progresstest {
namespace {

namespace fs = std::filesystem;
using app::progress::ConversionRun;
using app::progress::RunReport;

// Reads and parses a JSON file; a file that does not parse gives an empty object, so lookups find
// nothing.
QJsonObject ParseFile(const fs::path& file) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(testsupport::ReadFile(file))).object();
}

class RowCountsReport : public RunFixture {};

TEST_F(RowCountsReport, AFailingRowShowsWithItsReason) {
    // The sample's drive option gives the run an image drive; the services come from the fixture's
    // table.
    const sample::SampleInstallation installation = sample::WriteSampleInstallation(dir / "netbar", 1);
    app::SetCommandLineArguments({L"ferrovane", L"-services=" + text::PathToWide(table), sample::DriveOption(installation)});
    testsupport::DbBuilder oldDb(dir / "o" / "data" / "old.db");
    testsupport::DbBuilder newDb(dir / "n" / "config" / "new.db");
    // Row 1 copies, the all-NULL row is left out, row 3 breaks the CHECK and fails, and row 4 is
    // never written, so 4 selected rows give counts of 1, 1 and 1.
    oldDb.Exec("CREATE TABLE t(id INTEGER, a TEXT); INSERT INTO t VALUES(1,'ok'),(NULL,NULL),(3,'bad'),(4,'late');");
    newDb.Exec("CREATE TABLE t(id INTEGER PRIMARY KEY, a TEXT CHECK (a<>'bad'));");

    fs::path reportPath;
    {
        ConversionRun run(view);
        run.SetSource(text::PathToWide(installation.oldDb));
        run.SetPlanBuilder([&](const std::wstring&, const std::wstring&, ConversionRun::Steps& steps) {
            steps = {std::make_shared<migration::DBMigrTable>("表", migration::TextPair{oldDb.path(), newDb.path()},
                                                              migration::TextPair{"t", "t"}),
                     std::make_shared<migration::DBMigrFunctor>("函数", [] { return 2u; })};
            return true;
        });
        ASSERT_TRUE(RunToEnd(run));
        reportPath = run.ReportPath();
    }
    const QJsonArray actions = ParseFile(reportPath)["actions"].toArray();
    // Index 3 is the first step, after the three service stops.
    const QJsonObject failed = actions[3].toObject();
    ASSERT_EQ(failed["name"].toString().toStdString(), "表");
    EXPECT_EQ(failed["result"].toString().toStdString(), "failure");
    const QJsonObject counts = failed["counts"].toObject();
    EXPECT_EQ(counts["selected"].toInt(), 4);
    EXPECT_EQ(counts["written"].toInt(), 1);
    EXPECT_EQ(counts["leftOut"].toInt(), 1);
    EXPECT_EQ(counts["failed"].toInt(), 1);
    const QJsonArray reasons = counts["reasons"].toArray();
    ASSERT_EQ(reasons.size(), 2);
    // The left-out reason comes first, then the failing row's reason.
    EXPECT_EQ(reasons[0].toObject()["reason"].toString().toStdString(), "all values missing");
    EXPECT_EQ(reasons[0].toObject()["rows"].toInt(), 1);
    const std::string why = reasons[1].toObject()["reason"].toString().toStdString();
    // rfind at position 0 tests for a prefix.
    EXPECT_EQ(why.rfind("failing row: ", 0), 0u) << why;
    EXPECT_NE(why.find("CHECK constraint failed"), std::string::npos) << why;
    // A step that copies nothing of its own has no counts.
    EXPECT_FALSE(actions[4].toObject().contains("counts"));
}

// The sample conversion: every copying step's written count is the count on its list line.
TEST_F(RowCountsReport, CountsAgreeWithTheListLines) {
    const sample::SampleInstallation installation = sample::WriteSampleInstallation(dir / "netbar", 1);
    // Uses the sample's own service table and its full default plan, since no plan builder is set.
    testsupport::WriteFile(table, testsupport::ReadFile(installation.serviceTable));
    app::SetCommandLineArguments({L"ferrovane", L"-services=" + text::PathToWide(table), sample::DriveOption(installation)});
    std::vector<RunReport::Action> actions;
    {
        ConversionRun run(view);
        run.SetSource(text::PathToWide(installation.oldDb));
        ASSERT_TRUE(RunToEnd(run));
        actions = run.Report().Actions();
    }
    int counted = 0;
    for (const auto& action : actions) {
        // Only steps that report counts are checked; other actions and steps without counts are
        // skipped.
        if (action.kind != RunReport::Kind::Step || !action.counts) continue;
        ++counted;
        const migration::RowCounts& c = *action.counts;
        // The sum is at most, not exactly, the selected count: a failed step can stop before
        // handling every row, as 1 + 1 + 1 of 4 in the first test.
        EXPECT_LE(c.written + c.leftOut + c.failed, c.selected) << action.name;
        // Only a successful step must show its written count as its rows and have no failed rows.
        if (action.result != RunReport::kSuccess) continue;
        ASSERT_TRUE(action.rows) << action.name;
        EXPECT_EQ(c.written, *action.rows) << action.name;
        EXPECT_EQ(c.failed, 0u) << action.name;
        // The list line of a named step shows the same number.
        if (action.name.empty()) continue;
        const std::wstring shown = L"处理" + std::to_wstring(c.written) + L"条数据";
        bool found = false;
        // A line counts when it holds the step's name and ends with its count text.
        for (const auto& line : view.lines)
            found = found || (line.find(text::Utf8ToWide(action.name)) != std::wstring::npos &&
                              line.ends_with(shown));
        EXPECT_TRUE(found) << action.name;
    }
    // Ensures the loop checked enough steps that an empty report cannot pass.
    EXPECT_GE(counted, 20);
}

}  // namespace
}  // namespace progresstest
