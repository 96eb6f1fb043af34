// The whole unattended conversion with the services under systemd: the default backend
// finds the installation from the main unit's ExecStart, stops the three units, converts,
// and starts again what it stopped, all through the manager on a private system bus.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "app/console/UnattendedRun.h"
#include "tests/support/TempDir.h"
#include "tests/systemd/PrivateSystemBus.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace systemdtest {
namespace {

using testsupport::ReadFile;

// The part of each name before the first dot is also the program's file name in the sample's
// server folder, as Units builds it.
const char* const kUnits[] = {"vxserver64.service", "vxgamemgr64.service", "vxdiskless64.service"};

class SystemdConversion : public testing::Test {
protected:
    // QCoreApplication keeps argc and argv for its whole lifetime, hence the statics. It is
    // created once per process, when none exists yet, and never deleted.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_systemd";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }
    // Each test writes a fresh sample installation into its own temporary folder, so the database
    // comparisons start from known files.
    void SetUp() override { installation = sample::WriteSampleInstallation(dir / "netbar", 1, false); }
    void TearDown() override { app::ShutdownRunLog(); }

    // The three units, running, with the sample's programs; `change` adjusts them.
    std::vector<MockUnit> Units() const {
        // For example, "vxgamemgr64.service" gives the name "vxgamemgr64" and an ExecStart of the
        // server folder's vxgamemgr64 plus "--daemon". The backend's path lookup therefore sees an
        // argument it has to drop.
        std::vector<MockUnit> units;
        for (const char* unit : kUnits) {
            const std::string name = std::string(unit).substr(0, std::string(unit).find('.'));
            units.push_back({unit, "active", {(installation.serverFolder / name).string(), "--daemon"}});
        }
        return units;
    }

    // Sets the process-wide command line, runs the unattended console path, and keeps stdout and
    // stderr in out and err for the checks. The tests expect the exit code to be 0 on success, 1
    // when a stop failed and 2 when no installation is found.
    int Run() {
        // No -services=: the services are systemd's.
        app::SetCommandLineArguments({L"ferrovane", L"-unattended", L"-source=" + text::PathToWide(installation.oldDb),
                                      sample::DriveOption(installation)});
        std::ostringstream o, e;
        const int code = app::console::RunUnattended(o, e, {dir / "ferrovane", 5});
        out = o.str();
        err = e.str();
        return code;
    }

    bool OutHas(const std::string& text) const { return out.find(text) != std::string::npos; }

    testsupport::TempDir dir;
    sample::SampleInstallation installation;
    std::string out, err;
};

// Stop requests come from three jobs at once: their order is the threads'. The starts at
// the end follow the names' order.
void ExpectStoppedThenStarted(const std::vector<std::string>& journal, std::vector<std::string> stopped) {
    // There must be one stop and one start per stopped unit, stops first; three units give six
    // entries. The stop half is sorted before it is compared, while the start half is compared as
    // it stands against the sorted names. `stopped` is taken by value, so sorting it leaves the
    // caller's list untouched.
    ASSERT_EQ(journal.size(), 2 * stopped.size()) << testing::PrintToString(journal);
    std::vector<std::string> stops(journal.begin(), journal.begin() + stopped.size());
    std::sort(stops.begin(), stops.end());
    std::sort(stopped.begin(), stopped.end());
    std::vector<std::string> expectedStops, expectedStarts;
    for (const auto& unit : stopped) {
        expectedStops.push_back("StopUnit " + unit);
        expectedStarts.push_back("StartUnit " + unit);
    }
    EXPECT_EQ(stops, expectedStops);
    EXPECT_EQ(std::vector<std::string>(journal.begin() + stopped.size(), journal.end()), expectedStarts);
}

TEST_F(SystemdConversion, UnitsAreStoppedForTheConversionAndStartedAgainInOrder) {
    PrivateSystemBus bus(Units());
    ASSERT_TRUE(bus.Ready());
    ASSERT_EQ(Run(), 0) << out << err;
    EXPECT_TRUE(OutHas("转换成功")) << out;
    EXPECT_TRUE(OutHas("成功转换3个镜像")) << out;
    ExpectStoppedThenStarted(bus.Journal(), {"vxdiskless64.service", "vxgamemgr64.service", "vxserver64.service"});
    for (const char* unit : kUnits) EXPECT_EQ(bus.ActiveState(unit), "active") << unit;
    // The installation was found through vxserver64's ExecStart, and its databases converted.
    const std::string log = ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_NE(log.find(text::PathToUtf8(installation.configFolder)), std::string::npos) << log;
}

// units[1] is vxgamemgr64, whose stop fails with JobFailed. The run must exit 1 before converting:
// no "转换 " line is printed and vxgamemgr.db is unchanged byte for byte. The refused entry is
// removed first, since its place among the concurrent stops is not fixed.
TEST_F(SystemdConversion, AUnitThatFailsToStopHaltsTheRunAndTheOthersStartAgain) {
    auto units = Units();
    units[1].stopError = "org.freedesktop.systemd1.JobFailed";
    PrivateSystemBus bus(units);
    ASSERT_TRUE(bus.Ready());
    const std::string before = ReadFile(installation.configFolder / "vxgamemgr.db");
    ASSERT_EQ(Run(), 1) << out << err;
    EXPECT_TRUE(OutHas("停止 游戏更新服务　　  ...   失败")) << out;
    EXPECT_TRUE(OutHas("转换遇到问题")) << out;
    EXPECT_FALSE(OutHas("转换 ")) << out;
    EXPECT_EQ(ReadFile(installation.configFolder / "vxgamemgr.db"), before);
    auto journal = bus.Journal();
    auto refused = std::find(journal.begin(), journal.end(), "StopUnit vxgamemgr64.service refused");
    ASSERT_NE(refused, journal.end()) << testing::PrintToString(journal);
    journal.erase(refused);
    ExpectStoppedThenStarted(journal, {"vxdiskless64.service", "vxserver64.service"});
    for (const char* unit : kUnits) EXPECT_EQ(bus.ActiveState(unit), "active") << unit;
}

// units[2] is vxdiskless64. Without it, the run still succeeds, with only two stops and two starts
// and no request for the missing unit.
TEST_F(SystemdConversion, AUnitThatIsNotLoadedCountsAsStoppedAndIsNotStarted) {
    auto units = Units();
    units.erase(units.begin() + 2);  // no vxdiskless64 unit
    PrivateSystemBus bus(units);
    ASSERT_TRUE(bus.Ready());
    ASSERT_EQ(Run(), 0) << out << err;
    EXPECT_TRUE(OutHas("转换成功")) << out;
    ExpectStoppedThenStarted(bus.Journal(), {"vxgamemgr64.service", "vxserver64.service"});
}

TEST_F(SystemdConversion, AccessDeniedHaltsTheRunWithNothingChanged) {
    // systemd's answer to a caller without rights, after polkit refused it.
    auto units = Units();
    // Every unit refuses, yet all three stops are still asked for. Nothing is started afterwards,
    // and the refused entries are sorted because their order comes from the threads.
    for (auto& unit : units) unit.stopError = "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired";
    PrivateSystemBus bus(units);
    ASSERT_TRUE(bus.Ready());
    const std::string before = ReadFile(installation.configFolder / "vxservice.db");
    ASSERT_EQ(Run(), 1) << out << err;
    EXPECT_TRUE(OutHas("停止 主服务　　　　　  ...   失败")) << out;
    EXPECT_TRUE(OutHas("转换遇到问题")) << out;
    EXPECT_EQ(ReadFile(installation.configFolder / "vxservice.db"), before);
    auto journal = bus.Journal();
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"StopUnit vxdiskless64.service refused",
                                                 "StopUnit vxgamemgr64.service refused",
                                                 "StopUnit vxserver64.service refused"}));
    for (const char* unit : kUnits) EXPECT_EQ(bus.ActiveState(unit), "active") << unit;
}

TEST_F(SystemdConversion, WithoutTheMainUnitThereIsNoInstallation) {
    auto units = Units();
    // Removing units[0] drops vxserver64, whose ExecStart is how the installation is found. The
    // run must then exit 2 with its message and send no request to the manager.
    units.erase(units.begin());
    PrivateSystemBus bus(units);
    ASSERT_TRUE(bus.Ready());
    EXPECT_EQ(Run(), 2) << out << err;
    EXPECT_NE(err.find("未检测到Tarvolt2018版服务"), std::string::npos) << err;
    EXPECT_TRUE(bus.Journal().empty());
}

}  // namespace
}  // namespace systemdtest
