// The system's services through systemd over D-Bus (sd-bus).
//
// A service NAME is the unit NAME.service. Opening the manager connects to the system bus
// (DBUS_SYSTEM_BUS_ADDRESS, when set, names it) and asks the bus whether the name
// org.freedesktop.systemd1 has an owner; where no bus answers or nobody owns that name, it
// fails with 1722 (the manager is unavailable), or with 5 when the connection is refused
// for rights. A name holding
// anything but ASCII letters, digits and ":_.@-", or too long for a unit name, is invalid
// (123); a unit that systemd cannot find does not exist (1060).
//
// The configuration's command line is the unit's first ExecStart: its program path, in
// double quotes when it holds a blank, then its arguments. States map from ActiveState:
// active, reloading, refreshing = running; activating = start pending; deactivating and
// maintenance = stop pending; inactive, failed = stopped. The wait hint is 0.
// Stop and start queue the jobs "replace" and do not wait for them; a stop of a stopped
// unit fails with 1062 and a start of a unit that is not stopped with 1056. Requests that
// systemd refuses for rights fail with 5.
//
// Thread-safe: every manager opened holds its own bus connection.
#pragma once

#include "platform/ServiceControl.h"

namespace platform {

class SystemdServices final : public ServiceControl {
public:
    std::uint32_t OpenManager(std::uint32_t access, std::unique_ptr<ServiceManager>& manager) override;
};

}  // namespace platform
