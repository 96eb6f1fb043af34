// A D-Bus system bus of the test's own (dbus-daemon on a socket in a temporary folder,
// named by DBUS_SYSTEM_BUS_ADDRESS while it runs) with a systemd manager on it: Debian's
// python3-dbusmock with its systemd template, extended by tests/systemd/systemd_units.py.
// Nothing needs root: the bus belongs to whoever runs the test, and its policy lets every
// caller talk to the manager, so the manager's answers (errors, access denied) are the
// ones the template is told to give.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace systemdtest {

struct MockUnit {
    MockUnit(std::string n, std::string active = "active", std::vector<std::string> e = {}, std::string error = {})
        : name(std::move(n)), activeState(std::move(active)), exec(std::move(e)), stopError(std::move(error)) {}

    std::string name;                 // "vxserver64.service"
    std::string activeState;
    std::vector<std::string> exec;    // ExecStart: program, then its arguments; empty: none
    std::string stopError;            // a D-Bus error name StopUnit replies with; empty: it stops
};

class PrivateSystemBus {
public:
    // Starts the bus and, when `withManager`, the manager with `units`. Failures are
    // reported through gtest; check Ready() before using the bus.
    explicit PrivateSystemBus(const std::vector<MockUnit>& units, bool withManager = true);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    bool Ready() const { return ready_; }
    // The stop and start requests the manager received, in order: "StopUnit NAME",
    // "StartUnit NAME", "StopUnit NAME refused".
    std::vector<std::string> Journal() const;
    // A unit's ActiveState as the manager reports it now; empty when it cannot be read.
    std::string ActiveState(const std::string& unit) const;

private:
    // Polls `ready` every 10 ms for at most 10 s; false as soon as the daemon has exited.
    bool WaitForDaemon(const std::function<bool()>& ready);
    bool WaitForSocket();
    bool WaitForConnection();
    bool WaitForManager();

    testsupport::TempDir dir_;
    pid_t daemon_ = -1;
    pid_t manager_ = -1;
    bool ready_ = false;
    std::string previousAddress_;
    bool hadAddress_ = false;
};

}  // namespace systemdtest
