/*
 * Tests ServiceTable, which serves service control over an INI file in which each section is a
 * service. The file's keys are state, binpath, pendingpolls, waithint and stoperror. OpenManager
 * gives a ServiceManager, whose OpenService gives a ServiceHandle limited to the access rights
 * asked for. Each operation returns an error code and writes any state change back into the file,
 * leaving every other byte as it was.
 */
#include "platform/ServiceTable.h"

#include <gtest/gtest.h>

#include "platform/Profile.h"
#include "tests/support/TempDir.h"
#include "text/Encoding.h"

namespace {

using namespace platform;

class ServiceTableTest : public ::testing::Test {
protected:
    void Write(const std::string& text) { testsupport::WriteFile(file_, text); }

    // The manager is a local, so the returned handle is used after its manager is gone.
    std::unique_ptr<ServiceHandle> Open(std::wstring_view name, std::uint32_t access) {
        std::unique_ptr<ServiceManager> manager;
        EXPECT_EQ(table_.OpenManager(kScManagerConnect, manager), kErrorSuccess);
        std::unique_ptr<ServiceHandle> service;
        EXPECT_EQ(manager->OpenService(name, access, service), kErrorSuccess) << text::WideToUtf8(name);
        return service;
    }

    // Reads the state key straight from the file, giving "?" when it is missing, so the checks see
    // what was written rather than what a handle reports.
    std::wstring State(std::wstring_view name) { return GetProfileString(file_, name, L"state", L"?"); }

    testsupport::TempDir dir_;
    std::filesystem::path file_ = dir_ / "services.ini";
    // Declared after file_, which it is built from.
    ServiceTable table_{file_};
};

constexpr std::uint32_t kAll = kServiceQueryConfig | kServiceQueryStatus | kServiceStart | kServiceStop;

TEST_F(ServiceTableTest, MissingFileMeansNoManager) {
    std::unique_ptr<ServiceManager> manager;
    // Without the file there is no manager at all, and the out-pointer stays null.
    EXPECT_EQ(table_.OpenManager(kScManagerConnect, manager), kErrorFileNotFound);
    EXPECT_EQ(manager, nullptr);
}

TEST_F(ServiceTableTest, OpensServicesByNameIgnoringCase) {
    Write("[vxserver]\r\nstate=running\r\n");
    std::unique_ptr<ServiceManager> manager;
    ASSERT_EQ(table_.OpenManager(kScManagerConnect, manager), kErrorSuccess);
    // Names are refused when empty, when they hold a slash, a backslash, brackets or a line break,
    // or when they run longer than 256 characters (257 is the case tried). A handle is returned
    // only on success.
    const std::pair<std::wstring, std::uint32_t> cases[] = {
        {L"vxserver", kErrorSuccess},
        {L"VXSERVER", kErrorSuccess},
        {L"vxgamemgr", kErrorServiceDoesNotExist},
        {L"", kErrorInvalidName},
        {L"vx/server", kErrorInvalidName},
        {L"vx\\server", kErrorInvalidName},
        {L"[vxserver]", kErrorInvalidName},
        {L"vx\nserver", kErrorInvalidName},
        {std::wstring(257, L'a'), kErrorInvalidName},
    };
    for (const auto& [name, expected] : cases) {
        std::unique_ptr<ServiceHandle> service;
        EXPECT_EQ(manager->OpenService(name, kServiceQueryStatus, service), expected) << text::WideToUtf8(name);
        EXPECT_EQ(service != nullptr, expected == kErrorSuccess) << text::WideToUtf8(name);
    }
}

TEST_F(ServiceTableTest, OperationsNeedTheirAccessRight) {
    Write("[vxserver]\nstate=running\nbinpath=/opt/vx/vxserver\n");
    auto service = Open(L"vxserver", kServiceQueryStatus);
    ServiceConfig config;
    ServiceStatus status;
    // A handle opened for query status alone is denied every other operation, and the file's state
    // is left untouched.
    EXPECT_EQ(service->QueryConfig(config), kErrorAccessDenied);
    EXPECT_EQ(service->Stop(status), kErrorAccessDenied);
    EXPECT_EQ(service->Start(), kErrorAccessDenied);
    EXPECT_EQ(service->QueryStatus(status), kErrorSuccess);
    EXPECT_EQ(State(L"vxserver"), L"running");
}

TEST_F(ServiceTableTest, StopMovesRunningStatesToStopped) {
    struct Case {
        const char* state;
        const char* extra;
        std::uint32_t error;
        const wchar_t* after;
    };
    // Stop turns running, paused, continue_pending and pause_pending into stopped. Stopped gives
    // not-active, and the two pending start and stop states cannot accept the control.
    const Case cases[] = {
        {"running", "", kErrorSuccess, L"stopped"},
        {"paused", "", kErrorSuccess, L"stopped"},
        {"continue_pending", "", kErrorSuccess, L"stopped"},
        {"pause_pending", "", kErrorSuccess, L"stopped"},
        {"stopped", "", kErrorServiceNotActive, L"stopped"},
        {"start_pending", "", kErrorServiceCannotAcceptCtrl, L"start_pending"},
        {"stop_pending", "", kErrorServiceCannotAcceptCtrl, L"stop_pending"},
        {"running", "stoperror=1051\n", 1051, L"running"},
        {"running", "stoperror=0\n", kErrorSuccess, L"stopped"},
    };
    for (const Case& c : cases) {
        const std::string input = std::string(c.state) + " " + c.extra;
        Write(std::string("[vxserver]\nstate=") + c.state + "\n" + c.extra);
        ServiceStatus status;
        EXPECT_EQ(Open(L"vxserver", kAll)->Stop(status), c.error) << input;
        EXPECT_EQ(State(L"vxserver"), c.after) << input;
        if (c.error == kErrorSuccess) {
            // The returned status is checked only on success.
            EXPECT_EQ(status.currentState, kServiceStopped) << input;
        }
    }
}

TEST_F(ServiceTableTest, StartMovesOnlyStoppedToRunning) {
    // Start succeeds only from stopped. Every other state tried, stop_pending and paused included,
    // reports already running.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"stopped", kErrorSuccess},
        {"running", kErrorServiceAlreadyRunning},
        {"stop_pending", kErrorServiceAlreadyRunning},
        {"paused", kErrorServiceAlreadyRunning},
    };
    for (const auto& [state, error] : cases) {
        Write(std::string("[vxserver]\nstate=") + state + "\n");
        EXPECT_EQ(Open(L"vxserver", kAll)->Start(), error) << state;
        EXPECT_EQ(State(L"vxserver"), error == kErrorSuccess ? L"running" : text::Utf8ToWide(state)) << state;
    }
}

TEST_F(ServiceTableTest, MissingStateIsStoppedAndUnknownStateIsInvalidData) {
    // A section without a state key reads as stopped. An unknown value makes both QueryStatus and
    // Stop fail with invalid data.
    Write("[quiet]\nbinpath=/x\n[odd]\nstate=zombie\n");
    ServiceStatus status;
    EXPECT_EQ(Open(L"quiet", kAll)->QueryStatus(status), kErrorSuccess);
    EXPECT_EQ(status.currentState, kServiceStopped);
    EXPECT_EQ(Open(L"odd", kAll)->QueryStatus(status), kErrorInvalidData);
    EXPECT_EQ(Open(L"odd", kAll)->Stop(status), kErrorInvalidData);
}

TEST_F(ServiceTableTest, PendingStatesSettleAfterTheirPolls) {
    // pendingpolls is how many queries still see the pending state before it settles into its end
    // state and is written back. With 2, queries one and two see stop pending and the third sees
    // stopped. With 0, the first query already settles. Without the key, the pending state never
    // settles.
    Write(
        "[stopping]\nstate=stop_pending\npendingpolls=2\nwaithint=4000\n"
        "[starting]\nstate=start_pending\npendingpolls=1\n"
        "[pausing]\nstate=pause_pending\npendingpolls=0\n"
        "[stuck]\nstate=start_pending\n");
    struct Case {
        const wchar_t* name;
        std::vector<std::uint32_t> seen;
        const wchar_t* after;
    };
    const Case cases[] = {
        {L"stopping", {kServiceStopPending, kServiceStopPending, kServiceStopped, kServiceStopped}, L"stopped"},
        {L"starting", {kServiceStartPending, kServiceRunning}, L"running"},
        {L"pausing", {kServicePaused}, L"paused"},
        {L"stuck", {kServiceStartPending, kServiceStartPending, kServiceStartPending}, L"start_pending"},
    };
    for (const Case& c : cases) {
        auto service = Open(c.name, kServiceQueryStatus);
        // All queries of a case go through one handle, so the poll count runs down across them.
        for (size_t i = 0; i < c.seen.size(); ++i) {
            ServiceStatus status;
            ASSERT_EQ(service->QueryStatus(status), kErrorSuccess) << text::WideToUtf8(c.name);
            EXPECT_EQ(status.currentState, c.seen[i]) << text::WideToUtf8(c.name) << " query " << i;
        }
        EXPECT_EQ(State(c.name), c.after) << text::WideToUtf8(c.name);
    }
    ServiceStatus status;
    Open(L"stopping", kServiceQueryStatus)->QueryStatus(status);
    // The stopping service has settled by now, but its waithint is still reported.
    EXPECT_EQ(status.waitHint, 4000u);
}

TEST_F(ServiceTableTest, ChangesKeepTheRestOfTheFile) {
    const std::string before =
        "; demo machine\r\n[vxserver]\r\nbinpath=\"/opt/vx/vxserver\" -service\r\nstate=running\r\n"
        "[vxgamemgr]\r\nstate=running\r\n";
    Write(before);
    ServiceStatus status;
    ASSERT_EQ(Open(L"vxserver", kAll)->Stop(status), kErrorSuccess);
    std::string expected = before;
    // Stopping changes just the value on vxserver's state line, the first "state=running" in the
    // file and 13 characters long. Everything else, CRLFs and the comment included, stays.
    expected.replace(expected.find("state=running"), 13, "state=stopped");
    EXPECT_EQ(testsupport::ReadFile(file_), expected);

    ServiceConfig config;
    ASSERT_EQ(Open(L"vxserver", kAll)->QueryConfig(config), kErrorSuccess);
    // The binary path is returned raw, quotes and arguments included.
    EXPECT_EQ(config.binaryPathName, L"\"/opt/vx/vxserver\" -service");
}

}  // namespace
