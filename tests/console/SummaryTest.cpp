/*
 * Checks that SummaryLines turns a run's actions into a table: a heading line, then one line for
 * each step action that carries row counts, in the order the actions were given. Service and image
 * actions, and steps without counts, add no line.
 */
#include <gtest/gtest.h>

#include "app/console/Summary.h"

namespace consoletest {
namespace {

using app::progress::RunReport;

TEST(Summary, OneLinePerCopyingStepWithItsReasons) {
    std::vector<RunReport::Action> actions;
    actions.emplace_back(RunReport::Kind::Service, "主服务");
    RunReport::Action table(RunReport::Kind::Step, "游戏列表");
    table.number = 8;
    table.counts = migration::RowCounts{};
    table.counts->selected = 31;
    table.counts->written = 29;
    // Each LeaveOut and Fail call counts one row under its reason; with 31 selected and 29
    // written, this gives 1 left out and 1 failed.
    table.counts->LeaveOut("all values missing");
    table.counts->Fail("failing row: CHECK constraint failed: a<>'bad'");
    actions.push_back(table);
    RunReport::Action functor(RunReport::Kind::Step, "游戏图标");  // copies no rows of its own
    functor.number = 22;
    actions.push_back(functor);
    RunReport::Action option(RunReport::Kind::Step, "账号信息");
    option.number = 2;
    option.counts = migration::RowCounts{};
    option.counts->selected = 2;
    option.counts->written = 2;
    actions.push_back(option);
    actions.emplace_back(RunReport::Kind::Image, "win7");

    const std::vector<std::string> lines = app::console::SummaryLines(actions);
    // The heading plus the two steps with counts; the service, step 22 and the image add nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("选取"), std::string::npos);
    // Columns: number, selected, written, left out, failed, then the name and the reasons with
    // their counts. Step 8 comes before step 2 because the lines follow the actions' order, not
    // their numbers.
    EXPECT_EQ(lines[1],
              "  8      31      29       1       1  游戏列表  (all values missing: 1; failing row: CHECK constraint "
              "failed: a<>'bad': 1)");
    // With no reason recorded, no parentheses follow the name.
    EXPECT_EQ(lines[2], "  2       2       2       0       0  账号信息");
    // Nothing counted: only the heading.
    EXPECT_EQ(app::console::SummaryLines({}).size(), 1u);
}

}  // namespace
}  // namespace consoletest
