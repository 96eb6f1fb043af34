/*
 * Runs ConversionRun end to end through RunFixture, with plans made of DBMigrFunctor steps. The
 * order checked is: stop the three services, ask the plan builder, run each step with a line for
 * each named step, convert images, then start the services again when the run is destroyed.
 * Further tests pin the progress arithmetic, the halts after a failed stop or a plan that cannot
 * open, plans that add no lines, and that destroying a run waits for a step still running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include <QThread>

#include "migration/DBMigrFunctor.h"
#include "platform/Profile.h"
#include "tests/progress/RunFixture.h"

namespace progresstest {
namespace {

using app::progress::ConversionRun;
using migration::DBMigrFunctor;

// Wraps a lambda as a step: its return value is the row count shown as 处理N条数据, and an exception
// marks the step 失败 while the run goes on to the next step.
std::shared_ptr<migration::IDBMigration> Step(std::string name, std::function<std::uint32_t()> f) {
    return std::make_shared<DBMigrFunctor>(std::move(name), std::move(f));
}

// Reads a service's state key from the service table; empty when the key is missing.
std::wstring State(const std::filesystem::path& table, const wchar_t* service) {
    return platform::GetProfileString(table, service, L"state", L"");
}

class ConversionRunTest : public RunFixture {};

TEST_F(ConversionRunTest, StopsServicesRunsStepsAndShowsEachResult) {
    bool planAsked = false;
    int positionAtPlan = -1;
    {
        ConversionRun run(view);
        run.SetSource(L"/nowhere/game15.db");
        run.SetPlanBuilder([&](const std::wstring& source, const std::wstring&, ConversionRun::Steps& steps) {
            planAsked = true;
            // 150 here is three stops of 50, so the plan is built only after every stop has
            // finished.
            positionAtPlan = view.ProgressPosition();
            EXPECT_EQ(source, L"/nowhere/game15.db");
            EXPECT_EQ(State(table, L"vxgamemgr64"), L"stopped");
            // The unnamed step runs but gets no line, so five steps give four step lines.
            steps = {Step("选项", [] { return 36u; }), Step("", [] { return 5u; }),
                     Step("12345678", [] { return 0u; }),
                     Step("bad", []() -> std::uint32_t { throw std::runtime_error("boom"); }),
                     Step("后来", [] { return 1u; })};
            return true;
        });
        ASSERT_TRUE(RunToEnd(run));
        // While the run lives, the services it stopped stay stopped.
        EXPECT_EQ(State(table, L"vxserver64"), L"stopped");
    }
    // Releasing the run started every service it stopped.
    for (auto s : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"}) EXPECT_EQ(State(table, s), L"running") << s;

    ASSERT_TRUE(planAsked);
    EXPECT_EQ(positionAtPlan, 150);
    // Eight lines: three stops, four named steps and one image summary.
    ASSERT_EQ(view.lines.size(), 8u);
    // The three stop lines are compared as sorted sets, so their order does not matter here.
    std::vector<std::wstring> stops(view.lines.begin(), view.lines.begin() + 3);
    std::sort(stops.begin(), stops.end());
    std::vector<std::wstring> expectedStops = {
        L"停止 主服务\u3000\u3000\u3000\u3000\u3000  ...   成功",
        L"停止 游戏更新服务\u3000\u3000  ...   成功",
        L"停止 镜像和虚拟盘服务  ...   成功",
    };
    std::sort(expectedStops.begin(), expectedStops.end());
    EXPECT_EQ(stops, expectedStops);
    // Step names are padded with U+3000 to eight characters: 选项 gets six, bad five and 12345678
    // none.
    EXPECT_EQ(view.lines[3], L"转换 选项\u3000\u3000\u3000\u3000\u3000\u3000 ...  成功  处理36条数据");
    EXPECT_EQ(view.lines[4], L"转换 12345678 ...  成功  处理0条数据");
    EXPECT_EQ(view.lines[5], L"转换 bad\u3000\u3000\u3000\u3000\u3000 ...  失败");
    EXPECT_EQ(view.lines[6], L"转换 后来\u3000\u3000\u3000\u3000\u3000\u3000 ...  成功  处理1条数据");
    EXPECT_EQ(view.lines[7], L"成功转换0个镜像");  // no image drive: the images fail
    // A failed step makes the outcome 0, and a run that finishes, unlike a halted one, leaves Next
    // disabled.
    EXPECT_EQ(view.outcome, 0);
    EXPECT_FALSE(view.nextEnabled);
    EXPECT_EQ(view.positions.back(), 9500);

    std::string log = LogText();
    EXPECT_NE(log.find("[info] migrate database data 选项 ..."), std::string::npos) << log;
    EXPECT_NE(log.find("[error] strategy.execute: boom"), std::string::npos) << log;
    EXPECT_NE(log.find("[info] convert images: 0 images succeed."), std::string::npos) << log;
}

TEST_F(ConversionRunTest, StepDeltaSharesNineTenthsOfTheBar) {
    ConversionRun run(view);
    run.SetPlanBuilder([&](const std::wstring&, const std::wstring&, ConversionRun::Steps& steps) {
        for (int i = 0; i < 100; ++i) steps.push_back(Step("s", [] { return 1u; }));
        return true;
    });
    ASSERT_TRUE(RunToEnd(run));
    // Three stops of 50, then (10000 * 9 / 10 - 150) / 100 = 88 per step.
    std::vector<int> expected = {50, 100, 150};
    // The hundredth step ends at 150 + 8800 = 8950; the image stage then moves the bar to 9500.
    for (int i = 1; i <= 100; ++i) expected.push_back(150 + 88 * i);
    expected.push_back(9500);
    EXPECT_EQ(view.positions, expected);
}

TEST_F(ConversionRunTest, AFailedStopHaltsBeforeTheDatabase) {
    // Appends stoperror=1051 to the vxgamemgr64 section so that this service's stop fails.
    WriteServices("stoperror=1051");
    bool planAsked = false;
    {
        ConversionRun run(view);
        run.SetPlanBuilder([&](const std::wstring&, const std::wstring&, ConversionRun::Steps&) {
            planAsked = true;
            return true;
        });
        ASSERT_TRUE(RunToEnd(run));
        EXPECT_TRUE(run.Halted());
    }
    // The halt comes before the plan builder is ever called.
    EXPECT_FALSE(planAsked);
    EXPECT_TRUE(view.nextEnabled);
    EXPECT_EQ(view.outcome, -1);  // the frame's Next reports the failure
    EXPECT_NE(std::find(view.lines.begin(), view.lines.end(), L"转换遇到问题，点击[下一步]继续。"), view.lines.end());
    EXPECT_NE(std::find(view.lines.begin(), view.lines.end(), L"停止 游戏更新服务\u3000\u3000  ...   失败"),
              view.lines.end());
    EXPECT_EQ(State(table, L"vxserver64"), L"running");  // stopped, then started again
}

TEST_F(ConversionRunTest, APlanThatCannotOpenHalts) {
    ConversionRun run(view);
    run.SetPlanBuilder([](const std::wstring&, const std::wstring&, ConversionRun::Steps&) { return false; });
    ASSERT_TRUE(RunToEnd(run));
    EXPECT_TRUE(view.nextEnabled);
    EXPECT_EQ(view.lines.back(), L"转换遇到问题，点击[下一步]继续。");
    // Four lines: the three stops and the halt message.
    EXPECT_EQ(view.lines.size(), 4u);
}

TEST_F(ConversionRunTest, PlansWithoutLinesGoStraightToTheImages) {
    for (bool unnamed : {false, true}) {
        RecordingView fresh;
        // Resets the fixture's view between the two passes.
        view = fresh;
        ConversionRun run(view);
        int ran = 0;
        run.SetPlanBuilder([&](const std::wstring&, const std::wstring&, ConversionRun::Steps& steps) {
            // The comma operator counts the call, then returns the row count.
            if (unnamed) steps = {Step("", [&] { return ++ran, 3u; }), Step("", [&] { return ++ran, 4u; })};
            return true;
        });
        ASSERT_TRUE(RunToEnd(run));
        EXPECT_EQ(ran, unnamed ? 2 : 0);
        ASSERT_EQ(view.lines.size(), 4u) << unnamed;
        EXPECT_EQ(view.lines[3], L"成功转换0个镜像");
        // Unnamed steps add no line and do not move the bar: it goes from 150 straight to 9500.
        EXPECT_EQ(view.positions, (std::vector<int>{50, 100, 150, 9500})) << unnamed;
    }
}

TEST_F(ConversionRunTest, LeavingWhileJobsRunWaitsForThem) {
    std::atomic<bool> finished{false};
    {
        ConversionRun run(view);
        run.SetPlanBuilder([&](const std::wstring&, const std::wstring&, ConversionRun::Steps& steps) {
            // The step sleeps 100 ms so it is still running when the scope closes.
            steps = {Step("slow", [&] {
                QThread::msleep(100);
                finished = true;
                return 1u;
            })};
            return true;
        });
        run.SetTickMs(2);
        run.Start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Leaves once the step's line exists while its job is still pending, so the run is
            // destroyed mid-step.
            if (run.HasPendingJobs() && view.lines.size() >= 4) loop.quit();
        });
        poll.start(1);
        loop.exec();
    }
    // Destruction waited: the step finished and its line already shows its result.
    EXPECT_TRUE(finished);
    EXPECT_EQ(view.lines.back(), L"转换 slow\u3000\u3000\u3000\u3000 ...  成功  处理1条数据");
}

}  // namespace
}  // namespace progresstest
