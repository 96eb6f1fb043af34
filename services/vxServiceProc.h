// The controller of the product's services: it tells whether the 2018 version is
// installed (64-bit or 32-bit) and where its server program lies, stops services on
// request and starts again, when it is destroyed, every service it stopped.
//
// No member raises: every service error becomes a false result or is ignored.
// Thread-safe: Stop and Start may run on several threads at once; the set of stopped
// services is guarded by its own lock. The detection results never change after
// construction.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/ServiceControl.h"

namespace services {

class vxServiceProc {
public:
    // Uses systemd and the system clock.
    vxServiceProc();
    // Uses `control` (systemd when null) and waits on `clock`, which must outlive the
    // controller.
    vxServiceProc(std::shared_ptr<platform::ServiceControl> control, platform::Clock& clock);
    // Starts every service in the stopped set, in the set's order; errors are ignored.
    ~vxServiceProc();

    vxServiceProc(const vxServiceProc&) = delete;
    vxServiceProc& operator=(const vxServiceProc&) = delete;

    // Stops the service `name`, or its 64-bit form `name`64 on a 64-bit installation, and
    // waits for it. True and recorded as stopped when it is stopped, was stopped already or
    // does not exist; false on an empty name, a wait that ran out or an error.
    bool Stop(std::wstring_view name);
    // Asks the service (same name rule) to start and forgets it as stopped; false on an
    // empty name or an error.
    bool Start(std::wstring_view name);

    // The names recorded by Stop and not started since, as used with the service manager.
    std::set<std::wstring> StoppedServices() const;

    const bool is64;                  // the service vxserver64 is installed
    const bool is32;                  // vxserver is installed (asked only when is64 is false)
    const std::wstring installFolder; // folder of the main service's program; empty when unknown

private:
    // What construction finds, gathered before the members are set.
    struct Installation {
        std::shared_ptr<platform::ServiceControl> control;
        bool is64 = false;
        bool is32 = false;
        std::wstring installFolder;
    };
    static Installation Detect(std::shared_ptr<platform::ServiceControl> control);
    vxServiceProc(Installation found, platform::Clock& clock);

    std::wstring FullName(std::wstring_view name) const;

    std::shared_ptr<platform::ServiceControl> control_;
    platform::Clock& clock_;
    mutable std::mutex lock_;           // guards stopped_
    std::set<std::wstring> stopped_;    // ordered by code unit: the order of the restarts
};

}  // namespace services
