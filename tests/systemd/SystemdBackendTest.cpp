// The systemd backend against a systemd manager on a private system bus: what it reads of
// the units and how it turns the manager's answers into the service layer's results.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/SystemdServices.h"
#include "services/ServiceFunctions.h"
#include "tests/systemd/PrivateSystemBus.h"

namespace systemdtest {
namespace {

using namespace platform;

// Each test that needs a manager opens it through this helper. A failed open is only a non-fatal
// expectation, so callers check the pointer with ASSERT_NE before they use it.
std::unique_ptr<ServiceManager> OpenManager() {
    SystemdServices services;
    std::unique_ptr<ServiceManager> manager;
    EXPECT_EQ(services.OpenManager(kScManagerConnect, manager), kErrorSuccess);
    return manager;
}

// With the bus up but no manager on it (withManager false), opening the manager must fail with
// kErrorServerUnavailable and hand back no manager object at all.
TEST(SystemdBackend, ABusWithoutTheManagerIsUnavailable) {
    PrivateSystemBus bus({}, false);
    ASSERT_TRUE(bus.Ready());
    SystemdServices services;
    std::unique_ptr<ServiceManager> manager;
    EXPECT_EQ(services.OpenManager(kScManagerConnect, manager), kErrorServerUnavailable);
    EXPECT_EQ(manager, nullptr);
}

TEST(SystemdBackend, UnitsAreFoundByNameAndUnknownOrInvalidNamesAreReported) {
    // Names are given without the ".service" suffix: "vxserver64" finds "vxserver64.service",
    // "vxserver" finds nothing, and a slash or an empty name is rejected as invalid. The one
    // `missing` handle is reused for all three failures and must still be null after them.
    PrivateSystemBus bus({{"vxserver64.service", "active", {"/srv/tarvolt18/server/vxserver64"}}});
    ASSERT_TRUE(bus.Ready());
    auto manager = OpenManager();
    ASSERT_NE(manager, nullptr);
    std::unique_ptr<ServiceHandle> service;
    EXPECT_EQ(manager->OpenService(L"vxserver64", kServiceQueryStatus, service), kErrorSuccess);
    EXPECT_NE(service, nullptr);
    std::unique_ptr<ServiceHandle> missing;
    EXPECT_EQ(manager->OpenService(L"vxserver", kServiceQueryStatus, missing), kErrorServiceDoesNotExist);
    EXPECT_EQ(manager->OpenService(L"bad/name", kServiceQueryStatus, missing), kErrorInvalidName);
    EXPECT_EQ(manager->OpenService(L"", kServiceQueryStatus, missing), kErrorInvalidName);
    EXPECT_EQ(missing, nullptr);
    // Looking a unit up changes nothing.
    EXPECT_TRUE(bus.Journal().empty());
}

// Each ActiveState gets a unit of its own, named "u-" plus the state (for example
// "u-reloading.service"). QueryStatus must turn active and reloading into running, activating into
// start pending, deactivating into stop pending, and inactive and failed into stopped.
TEST(SystemdBackend, ActiveStatesMapToServiceStates) {
    struct Case {
        const char* activeState;
        std::uint32_t state;
    } cases[] = {{"active", kServiceRunning},          {"reloading", kServiceRunning},
                 {"activating", kServiceStartPending}, {"deactivating", kServiceStopPending},
                 {"inactive", kServiceStopped},        {"failed", kServiceStopped}};
    std::vector<MockUnit> units;
    for (const auto& c : cases) units.push_back({std::string("u-") + c.activeState + ".service", c.activeState, {}});
    PrivateSystemBus bus(units);
    ASSERT_TRUE(bus.Ready());
    auto manager = OpenManager();
    ASSERT_NE(manager, nullptr);
    for (const auto& c : cases) {
        std::unique_ptr<ServiceHandle> service;
        // The wide name is built by widening each char of the ASCII state, with strlen giving the
        // end pointer, so no encoding conversion is involved.
        const std::wstring name = L"u-" + std::wstring(c.activeState, c.activeState + strlen(c.activeState));
        ASSERT_EQ(manager->OpenService(name, kServiceQueryStatus, service), kErrorSuccess) << c.activeState;
        ServiceStatus status;
        EXPECT_EQ(service->QueryStatus(status), kErrorSuccess) << c.activeState;
        EXPECT_EQ(status.currentState, c.state) << c.activeState;
    }
}

// Only the first ExecStart element counts, with its space kept and "-d" and "--port=1" dropped.
// The result is the path's length: "/srv/tarvolt 18/server/vxserver64" gives 33. A unit with no
// ExecStart gives 0 and an empty path, and so does a name with no unit on the bus.
TEST(SystemdBackend, TheProgramPathIsTheFirstExecStartWithoutItsArguments) {
    PrivateSystemBus bus({{"vxserver64.service", "active", {"/srv/tarvolt 18/server/vxserver64", "-d", "--port=1"}},
                          {"vxgamemgr64.service", "active", {}}});
    ASSERT_TRUE(bus.Ready());
    SystemdServices services;
    std::wstring path;
    const std::wstring program = L"/srv/tarvolt 18/server/vxserver64";
    EXPECT_EQ(services::QueryServiceBinaryPath(L"vxserver64", &path, services), static_cast<int>(program.size()));
    EXPECT_EQ(path, program);
    EXPECT_EQ(services::QueryServiceBinaryPath(L"vxgamemgr64", &path, services), 0);
    EXPECT_EQ(path, L"");
    EXPECT_EQ(services::QueryServiceBinaryPath(L"vxdiskless64", &path, services), 0);
}

// vxgamemgr64 goes active, then inactive, then active through real StopUnit and StartUnit calls.
// vxdiskless64 is already inactive and vxserver64 is not loaded, so every call on them must return
// true without a request.
TEST(SystemdBackend, StopAndStartGoThroughTheManager) {
    PrivateSystemBus bus({{"vxgamemgr64.service", "active", {"/srv/vxgamemgr64"}},
                          {"vxdiskless64.service", "inactive", {"/srv/vxdiskless64"}}});
    ASSERT_TRUE(bus.Ready());
    SystemdServices services;
    EXPECT_TRUE(services::StopServiceByName(L"vxgamemgr64", services, SystemClock()));
    EXPECT_EQ(bus.ActiveState("vxgamemgr64.service"), "inactive");
    // Already stopped: no request at all.
    EXPECT_TRUE(services::StopServiceByName(L"vxdiskless64", services, SystemClock()));
    // Not loaded: nothing to stop or start.
    EXPECT_TRUE(services::StopServiceByName(L"vxserver64", services, SystemClock()));
    EXPECT_TRUE(services::StartServiceByName(L"vxserver64", services));
    EXPECT_TRUE(services::StartServiceByName(L"vxgamemgr64", services));
    EXPECT_EQ(bus.ActiveState("vxgamemgr64.service"), "active");
    // A start of a running unit asks nothing (1056) and still counts as done.
    EXPECT_TRUE(services::StartServiceByName(L"vxgamemgr64", services));
    // Only two requests reached the manager: the one stop and the first start of vxgamemgr64.
    // Every other call above succeeded without asking.
    EXPECT_EQ(bus.Journal(), (std::vector<std::string>{"StopUnit vxgamemgr64.service", "StartUnit vxgamemgr64.service"}));
}

// Each case starts a fresh bus whose single unit answers StopUnit with the given D-Bus error.
// StopServiceByName must throw a runtime_error carrying code 1722 for a failed job and 5 for
// either authorization error.
TEST(SystemdBackend, ErrorRepliesToAStopAreRaisedWithTheirCode) {
    struct Case {
        const char* error;
        const char* message;
    } cases[] = {
        {"org.freedesktop.systemd1.JobFailed", "ControlService('vxgamemgr64') failed(1722)"},
        // What systemd answers an unprivileged caller once polkit has said no.
        {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", "ControlService('vxgamemgr64') failed(5)"},
        {"org.freedesktop.DBus.Error.AccessDenied", "ControlService('vxgamemgr64') failed(5)"},
    };
    for (const auto& c : cases) {
        PrivateSystemBus bus({{"vxgamemgr64.service", "active", {"/srv/vxgamemgr64"}, c.error}});
        ASSERT_TRUE(bus.Ready());
        SystemdServices services;
        try {
            services::StopServiceByName(L"vxgamemgr64", services, SystemClock());
            // This line is reached only when nothing was thrown. The loop still goes on to check
            // the unit and the journal.
            ADD_FAILURE() << c.error << ": no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message) << c.error;
        }
        // A refused stop leaves the unit active. The journal holds exactly one refused StopUnit,
        // so the stop was asked once and not retried.
        EXPECT_EQ(bus.ActiveState("vxgamemgr64.service"), "active") << c.error;
        EXPECT_EQ(bus.Journal(), std::vector<std::string>{"StopUnit vxgamemgr64.service refused"}) << c.error;
    }
}

}  // namespace
}  // namespace systemdtest
