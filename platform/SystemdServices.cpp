/*
 * Implements service control on systemd over the system D-Bus. OpenManager connects, makes sure
 * systemd owns its bus name and gives the connection to a SystemdManager, whose OpenService loads
 * NAME.service and wraps its object path in a SystemdService. That handle checks its access mask
 * on each call, reads ActiveState for status and ExecStart for the command line, and queues
 * StopUnit or StartUnit on the manager. Bus and errno failures become Win32 codes through
 * CallError and ErrnoToWin32.
 */
#include "platform/SystemdServices.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "text/Encoding.h"

namespace platform {
namespace {

constexpr const char* kDestination = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManagerInterface = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnitInterface = "org.freedesktop.systemd1.Unit";
constexpr const char* kServiceInterface = "org.freedesktop.systemd1.Service";

// systemd's limit on a unit name, with room for ".service".
constexpr size_t kMaxName = 255 - 8;

using BusPtr = std::shared_ptr<sd_bus>;

// Frees the error on every return path; freeing one that was never set is harmless.
struct BusError {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~BusError() { sd_bus_error_free(&error); }
};

// Strings read from the message point into it, so they must be copied before the Reply is
// destroyed.
struct Reply {
    sd_bus_message* message = nullptr;
    ~Reply() { sd_bus_message_unref(message); }
};

// Takes a positive errno; anything unlisted, such as a refused connection, becomes server
// unavailable.
std::uint32_t ErrnoToWin32(int err) {
    switch (err) {
        case EACCES:
        case EPERM: return kErrorAccessDenied;
        case ENOMEM: return kErrorNotEnoughMemory;
        case ETIMEDOUT: return kErrorServiceRequestTimeout;
        case EINVAL: return kErrorInvalidName;
        default: return kErrorServerUnavailable;
    }
}

// Named D-Bus errors are checked first because they say more than the errno; otherwise r, a
// negative errno from sd-bus, is made positive.
std::uint32_t CallError(int r, const sd_bus_error& e) {
    if (sd_bus_error_has_name(&e, "org.freedesktop.systemd1.NoSuchUnit") ||
        sd_bus_error_has_name(&e, "org.freedesktop.systemd1.LoadFailed"))
        return kErrorServiceDoesNotExist;
    if (sd_bus_error_has_name(&e, "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired") ||
        sd_bus_error_has_name(&e, "org.freedesktop.DBus.Error.AccessDenied"))
        return kErrorAccessDenied;
    return ErrnoToWin32(r < 0 ? -r : r);
}

// Only ASCII passes, so the UTF-8 conversion keeps the name byte for byte. A 247-character name
// makes a 255-character unit with ".service".
bool ValidUnitName(std::wstring_view name) {
    if (name.empty() || name.size() > kMaxName) return false;
    for (wchar_t c : name) {
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L':' ||
                  c == L'_' || c == L'.' || c == L'@' || c == L'-';
        if (!ok) return false;
    }
    return true;
}

// sd-bus allocates the text with malloc, so it is freed once copied; on failure value is left
// untouched.
std::uint32_t GetString(sd_bus* bus, const std::string& path, const char* interface, const char* member,
                        std::string& value) {
    BusError e;
    char* text = nullptr;
    int r = sd_bus_get_property_string(bus, kDestination, path.c_str(), interface, member, &e.error, &text);
    if (r < 0) return CallError(r, e.error);
    value = text;
    free(text);
    return kErrorSuccess;
}

// Only a space triggers quoting; a tab or an inner quote is left as it is.
std::string QuoteIfBlank(const std::string& s) { return s.find(' ') == std::string::npos ? s : "\"" + s + "\""; }

// Holds the shared bus, so the connection lives as long as any handle, even after its manager is
// gone.
class SystemdService final : public ServiceHandle {
public:
    SystemdService(BusPtr bus, std::string unit, std::string path, std::uint32_t access)
        : bus_(std::move(bus)), unit_(std::move(unit)), path_(std::move(path)), access_(access) {}

    std::uint32_t QueryConfig(ServiceConfig& config) override {
        if (!(access_ & kServiceQueryConfig)) return kErrorAccessDenied;
        BusError e;
        Reply reply;
        int r = sd_bus_get_property(bus_.get(), kDestination, path_.c_str(), kServiceInterface, "ExecStart", &e.error,
                                    &reply.message, "a(sasbttttuii)");
        if (r < 0) return CallError(r, e.error);
        std::string commandLine;
        if (sd_bus_message_enter_container(reply.message, SD_BUS_TYPE_ARRAY, "(sasbttttuii)") <= 0)
            return kErrorInvalidData;
        // Returns 0 when ExecStart has no entries: the command line then stays empty and the call
        // still succeeds.
        r = sd_bus_message_enter_container(reply.message, SD_BUS_TYPE_STRUCT, "sasbttttuii");
        if (r < 0) return kErrorInvalidData;
        if (r > 0) {
            const char* program = nullptr;
            char** argv = nullptr;
            if (sd_bus_message_read(reply.message, "s", &program) < 0 ||
                sd_bus_message_read_strv(reply.message, &argv) < 0)
                return kErrorInvalidData;
            commandLine = QuoteIfBlank(program);
            // argv[0] is skipped because the program path already stands first, yet every entry is
            // freed: program "/usr/bin/x" with argv {"x", "-service"} gives "/usr/bin/x -service".
            for (char** a = argv; a && *a; ++a) {
                if (a != argv) commandLine += " " + QuoteIfBlank(*a);
                free(*a);
            }
            free(argv);
        }
        config.binaryPathName = text::Utf8ToWide(commandLine);
        // An empty result from non-empty text is taken as a failed conversion.
        if (config.binaryPathName.empty() && !commandLine.empty()) return kErrorInvalidData;
        return kErrorSuccess;
    }

    std::uint32_t QueryStatus(ServiceStatus& status) override {
        if (!(access_ & kServiceQueryStatus)) return kErrorAccessDenied;
        return ReadStatus(status);
    }

    std::uint32_t Stop(ServiceStatus& status) override {
        if (!(access_ & kServiceStop)) return kErrorAccessDenied;
        if (std::uint32_t err = ReadStatus(status)) return err;
        if (status.currentState == kServiceStopped) return kErrorServiceNotActive;
        if (std::uint32_t err = Call("StopUnit")) return err;
        // Refreshes status after queuing; a failure of this read still leaves the stop reported as
        // successful.
        ReadStatus(status);
        return kErrorSuccess;
    }

    std::uint32_t Start() override {
        if (!(access_ & kServiceStart)) return kErrorAccessDenied;
        ServiceStatus status;
        if (std::uint32_t err = ReadStatus(status)) return err;
        if (status.currentState != kServiceStopped) return kErrorServiceAlreadyRunning;
        return Call("StartUnit");
    }

private:
    // waitHint is always 0; an unknown ActiveState leaves currentState untouched and returns
    // invalid data. A failed unit counts as stopped, so it can be started again.
    std::uint32_t ReadStatus(ServiceStatus& status) {
        std::string state;
        if (std::uint32_t err = GetString(bus_.get(), path_, kUnitInterface, "ActiveState", state)) return err;
        status.waitHint = 0;
        if (state == "active" || state == "reloading" || state == "refreshing")
            status.currentState = kServiceRunning;
        else if (state == "activating")
            status.currentState = kServiceStartPending;
        else if (state == "deactivating" || state == "maintenance")
            status.currentState = kServiceStopPending;
        else if (state == "inactive" || state == "failed")
            status.currentState = kServiceStopped;
        else
            return kErrorInvalidData;
        return kErrorSuccess;
    }

    // Mode "replace" replaces a conflicting queued job; the call returns once the job is queued,
    // not when it is done.
    std::uint32_t Call(const char* method) {
        BusError e;
        Reply reply;
        int r = sd_bus_call_method(bus_.get(), kDestination, kManagerPath, kManagerInterface, method, &e.error,
                                   &reply.message, "ss", unit_.c_str(), "replace");
        return r < 0 ? CallError(r, e.error) : kErrorSuccess;
    }

    BusPtr bus_;
    std::string unit_;
    std::string path_;
    std::uint32_t access_;
};

class SystemdManager final : public ServiceManager {
public:
    explicit SystemdManager(BusPtr bus) : bus_(std::move(bus)) {}

    std::uint32_t OpenService(std::wstring_view name, std::uint32_t access,
                              std::unique_ptr<ServiceHandle>& service) override {
        if (!ValidUnitName(name)) return kErrorInvalidName;
        const std::string unit = text::WideToUtf8(name) + ".service";
        BusError e;
        Reply reply;
        // LoadUnit returns an object path even for a unit without a file, so existence is decided
        // by LoadState below.
        int r = sd_bus_call_method(bus_.get(), kDestination, kManagerPath, kManagerInterface, "LoadUnit", &e.error,
                                   &reply.message, "s", unit.c_str());
        if (r < 0) return CallError(r, e.error);
        const char* objectPath = nullptr;
        if (sd_bus_message_read(reply.message, "o", &objectPath) < 0) return kErrorInvalidData;
        // Copied because objectPath lives in reply, which is freed on return.
        const std::string path = objectPath;
        std::string loadState;
        if (std::uint32_t err = GetString(bus_.get(), path, kUnitInterface, "LoadState", loadState)) return err;
        if (loadState == "not-found") return kErrorServiceDoesNotExist;
        service = std::make_unique<SystemdService>(bus_, unit, path, access);
        return kErrorSuccess;
    }

private:
    BusPtr bus_;
};

}  // namespace

// The access mask is not used. The deleter flushes and closes the connection on every early return
// below.
std::uint32_t SystemdServices::OpenManager(std::uint32_t, std::unique_ptr<ServiceManager>& manager) {
    sd_bus* raw = nullptr;
    int r = sd_bus_open_system(&raw);
    if (r < 0) return ErrnoToWin32(-r);
    BusPtr bus(raw, [](sd_bus* b) { sd_bus_flush_close_unref(b); });
    // The bus itself tells whether a service manager answers: a container's dbus-daemon
    // without systemd has none, and a test's private bus has one of its own.
    BusError e;
    Reply reply;
    r = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &e.error, &reply.message, "s", kDestination);
    if (r < 0) return CallError(r, e.error);
    int owned = 0;
    if (sd_bus_message_read(reply.message, "b", &owned) < 0) return kErrorInvalidData;
    // No owner means there is no systemd to talk to, which is not the same as a failed call.
    if (!owned) return kErrorServerUnavailable;
    manager = std::make_unique<SystemdManager>(std::move(bus));
    return kErrorSuccess;
}

}  // namespace platform
