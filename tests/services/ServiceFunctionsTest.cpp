/*
 * These tests drive the service helpers against a table-backed service manager from
 * ServiceTableFixture. Each INI section stands for one service with its state, binary path and
 * scripted behaviour: pending polls, wait hint and stop error. Write replaces the table text,
 * State and Bytes read it back, and the stop calls take a clock whose time the tests measure in
 * milliseconds. Failures arrive as std::runtime_error naming the call, the service and a number,
 * and ErrorText turns them into strings the tests can compare.
 */
#include "services/ServiceFunctions.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/CommandLine.h"
#include "app/RunLog.h"
#include "platform/SystemdServices.h"
#include "tests/services/ServiceTableFixture.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace {

using services::IsServiceInstalled;
using services::QueryServiceBinaryPath;
using services::StartServiceByName;
using services::StopServiceByName;

class ServiceFunctions : public servicetest::ServiceTableFixture {};

// The text of the runtime error `call` raises, or "no error".
template <typename Call>
std::string ErrorText(Call call) {
    try {
        call();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

// Names match case-insensitively ("VxServer"). A name with '/' and an empty name count as not
// installed rather than raising.
TEST_F(ServiceFunctions, IsServiceInstalled) {
    Write("[vxserver]\nstate=stopped\n");
    EXPECT_TRUE(IsServiceInstalled(L"vxserver", *table_));
    EXPECT_TRUE(IsServiceInstalled(L"VxServer", *table_));
    EXPECT_FALSE(IsServiceInstalled(L"vxserver64", *table_));
    EXPECT_FALSE(IsServiceInstalled(L"bad/name", *table_));
    EXPECT_FALSE(IsServiceInstalled(L"", *table_));
}

// No Write has happened, so every call fails on opening the manager, and the message carries the
// service asked for.
TEST_F(ServiceFunctions, ManagerFailuresAreRaisedWithTheServiceName) {
    // No table file: the manager cannot be opened.
    EXPECT_EQ(ErrorText([&] { IsServiceInstalled(L"vxserver64", *table_); }), "OpenSCManager('vxserver64') failed(2)");
    std::wstring path;
    EXPECT_EQ(ErrorText([&] { QueryServiceBinaryPath(L"vxserver", &path, *table_); }),
              "OpenSCManager('vxserver') failed(2)");
    EXPECT_EQ(ErrorText([&] { StartServiceByName(L"vxgamemgr", *table_); }), "OpenSCManager('vxgamemgr') failed(2)");
    EXPECT_EQ(ErrorText([&] { StopServiceByName(L"vxdiskless", *table_, clock_); }),
              "OpenSCManager('vxdiskless') failed(2)");
    // Empty names never reach the manager.
    EXPECT_TRUE(StartServiceByName(L"", *table_));
    EXPECT_TRUE(StopServiceByName(L"", *table_, clock_));
}

TEST_F(ServiceFunctions, SystemdWithoutARunningSystemdIsAnErrorNotACrash) {
    // Runs only where systemd is absent. The failure number depends on the machine, so only the
    // prefix is checked, via rfind at position 0.
    if (std::filesystem::exists("/run/systemd/system")) GTEST_SKIP() << "systemd runs on this machine";
    platform::SystemdServices systemd;
    const std::string text = ErrorText([&] { IsServiceInstalled(L"vxserver64", systemd); });
    EXPECT_EQ(text.rfind("OpenSCManager('vxserver64') failed(", 0), 0u) << text;
}

// The result is the length of the executable path. A quoted path keeps its space and an unquoted
// one ends at the first space. "/opt/" plus 250 'd' is 255 characters; "/vx1" makes 259, which
// fits, and "/vx12" makes 260, which yields 0 and an empty path.
TEST_F(ServiceFunctions, QueryServiceBinaryPathStripsArgumentsAndQuotes) {
    const std::string longDir = "/opt/" + std::string(250, 'd');
    struct Case {
        std::string binpath;  // as written in the table
        std::string path;     // the result is its length
    };
    const Case cases[] = {
        {"\"/opt/tarvolt/vx server/vxserver64.exe\" -service", "/opt/tarvolt/vx server/vxserver64.exe"},
        {"/opt/tarvolt/vxserver -a -b", "/opt/tarvolt/vxserver"},
        {"", ""},
        {longDir + "/vx1", longDir + "/vx1"},  // 259 characters and the terminator fit
        {longDir + "/vx12", ""},               // 260 characters: treated as missing
        {"\"" + longDir + "/vx\" " + std::string(40, 'a'), longDir + "/vx"},  // long arguments do not count
    };
    for (const Case& c : cases) {
        Write("[vxserver]\nbinpath=" + c.binpath + "\n");
        // Preset so the check shows the output is overwritten, even with an empty path.
        std::wstring path = L"old";
        EXPECT_EQ(QueryServiceBinaryPath(L"vxserver", &path, *table_), static_cast<int>(c.path.size())) << c.binpath;
        EXPECT_EQ(text::WideToUtf8(path), c.path) << c.binpath;
    }
    std::wstring path = L"old";
    // A service with no section gives 0 and an emptied path; a bad name also gives 0, and a null
    // output pointer gives -1.
    EXPECT_EQ(QueryServiceBinaryPath(L"vxgamemgr", &path, *table_), 0);
    EXPECT_EQ(path, L"");
    EXPECT_EQ(QueryServiceBinaryPath(L"bad/name", &path, *table_), 0);
    EXPECT_EQ(QueryServiceBinaryPath(L"vxserver", nullptr, *table_), -1);
}

// Start sends one request and returns true for every case; the pending service stays stop_pending
// and the missing one gets no section.
TEST_F(ServiceFunctions, StartAsksOnceAndNeverWaits) {
    Write("[stopped]\nstate=stopped\n[running]\nstate=running\n[pending]\nstate=stop_pending\n");
    EXPECT_TRUE(StartServiceByName(L"stopped", *table_));
    EXPECT_TRUE(StartServiceByName(L"running", *table_));  // 1056 does not matter
    EXPECT_TRUE(StartServiceByName(L"pending", *table_));
    EXPECT_TRUE(StartServiceByName(L"missing", *table_));
    EXPECT_TRUE(StartServiceByName(L"bad/name", *table_));
    EXPECT_EQ(State(L"stopped"), L"running");
    EXPECT_EQ(State(L"running"), L"running");
    EXPECT_EQ(State(L"pending"), L"stop_pending");
    EXPECT_EQ(State(L"missing"), L"(none)");  // no section was made up for it
}

// In the stop_pending cases, each pending poll costs one step: waithint=50000 gives 5000 ms steps,
// and two polls make 10000; waithint=900000 would give 90000 but is clamped to 10000.
TEST_F(ServiceFunctions, StopWaitsForPendingStatesWithinThirtySeconds) {
    struct Case {
        std::string service;    // the table section's body
        bool result;
        std::uint64_t waitedMs; // clock time the stop took
        const wchar_t* after;
    };
    const Case cases[] = {
        {"state=stopped\n", true, 0, L"stopped"},
        // The first status is always followed by one wait step, whatever the state.
        {"state=running\n", true, 1000, L"stopped"},
        {"state=paused\n", true, 1000, L"stopped"},
        // Pending states are waited out in steps of the wait hint / 10, clamped to 1..10 s.
        {"state=stop_pending\npendingpolls=2\n", true, 2000, L"stopped"},
        {"state=stop_pending\npendingpolls=2\nwaithint=50000\n", true, 10000, L"stopped"},
        {"state=stop_pending\npendingpolls=1\nwaithint=900000\n", true, 10000, L"stopped"},
        {"state=start_pending\npendingpolls=1\n", true, 2000, L"stopped"},
        // Never leaves start_pending: polls at 0, 1, ..., 31 s; false once more than 30 s passed.
        {"state=start_pending\n", false, 31000, L"start_pending"},
        // A running service that cannot take the stop now is waited for 30 s more, then given up.
        {"state=running\nstoperror=1061\n", false, 1000 + 31000, L"running"},
        // 1062: it is not running, which is what was asked for.
        {"state=running\nstoperror=1062\n", true, 1000, L"running"},
    };
    for (const Case& c : cases) {
        Write("[vxserver]\n" + c.service);
        // A fresh clock at 5000 for each case, so the time waited is NowMs() minus 5000.
        platform::ManualClock clock(5000);
        EXPECT_EQ(StopServiceByName(L"vxserver", *table_, clock), c.result) << c.service;
        EXPECT_EQ(clock.NowMs() - 5000, c.waitedMs) << c.service;
        EXPECT_EQ(State(L"vxserver"), c.after) << c.service;
    }
}

// Stopping an unknown service or a bad name is success and leaves every byte of the table as it
// was.
TEST_F(ServiceFunctions, StopOfAServiceThatIsNotThereIsDone) {
    Write("[vxserver]\nstate=running\n");
    const std::string before = Bytes();
    EXPECT_TRUE(StopServiceByName(L"vxgamemgr", *table_, clock_));
    EXPECT_TRUE(StopServiceByName(L"bad\\name", *table_, clock_));
    EXPECT_EQ(Bytes(), before);
}

// Stop errors other than 1062 raise from ControlService and leave the state unchanged; an unknown
// state raises from the status query.
TEST_F(ServiceFunctions, StopErrorsAreRaised) {
    Write("[refuses]\nstate=running\nstoperror=1051\n[odd]\nstate=zombie\n");
    EXPECT_EQ(ErrorText([&] { StopServiceByName(L"refuses", *table_, clock_); }),
              "ControlService('refuses') failed(1051)");
    EXPECT_EQ(State(L"refuses"), L"running");
    EXPECT_EQ(ErrorText([&] { StopServiceByName(L"odd", *table_, clock_); }),
              "QueryServiceStatusEx('odd') failed(13)");
}

TEST_F(ServiceFunctions, StopLogsItsDuration) {
    Write("[vxserver]\nstate=stop_pending\npendingpolls=3\n[refuses]\nstate=running\nstoperror=5\n");
    // Debug logging is set before the log is opened; the plain command line is restored afterwards
    // because the arguments are process-wide.
    app::SetCommandLineArguments({L"ferrovane", L"-log=debug"});
    app::SetupRunLog(dir_ / "stoplog");
    EXPECT_TRUE(StopServiceByName(L"vxserver", *table_, clock_));
    EXPECT_THROW(StopServiceByName(L"refuses", *table_, clock_), std::runtime_error);
    app::CloseRunLog();
    app::SetCommandLineArguments({L"ferrovane"});
    const std::string log = testsupport::ReadFile(text::WideToPath(app::LogFilePath()));
    // Three pending polls take 3000 ms. The refused stop still logs its 1000 ms first step before
    // it raises.
    EXPECT_NE(log.find("stop vxserver spend time: 3000ms"), std::string::npos) << log;
    EXPECT_NE(log.find("stop refuses spend time: 1000ms"), std::string::npos) << log;
}

}  // namespace
