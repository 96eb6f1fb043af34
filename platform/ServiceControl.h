// The service control layer: the shape of the Windows Service Control Manager (open the
// manager, open a service, query its configuration and status, stop it, start it), with
// Win32 error codes as results so that callers keep the Windows error handling.
//
// Two backends implement it: systemd over D-Bus (platform/SystemdServices.h) and a service
// table file (platform/ServiceTable.h). Every call returns 0 on success or a Win32 error
// code. Handles close when their object is destroyed.
//
// Thread-safety: a ServiceControl may be shared by threads; each ServiceManager and each
// ServiceHandle belongs to the thread that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Win32 error codes that the layer reports and its callers test.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorInsufficientBuffer = 122;
inline constexpr std::uint32_t kErrorInvalidName = 123;
inline constexpr std::uint32_t kErrorServiceRequestTimeout = 1053;
inline constexpr std::uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr std::uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr std::uint32_t kErrorServiceCannotAcceptCtrl = 1061;
inline constexpr std::uint32_t kErrorServiceNotActive = 1062;
inline constexpr std::uint32_t kErrorServerUnavailable = 1722;  // RPC_S_SERVER_UNAVAILABLE

// Access rights asked for when opening; an operation without its right fails with 5.
inline constexpr std::uint32_t kScManagerConnect = 0x0001;
inline constexpr std::uint32_t kServiceQueryConfig = 0x0001;
inline constexpr std::uint32_t kServiceQueryStatus = 0x0004;
inline constexpr std::uint32_t kServiceStart = 0x0010;
inline constexpr std::uint32_t kServiceStop = 0x0020;

// Service states, with the Windows values (0 is "not known yet").
inline constexpr std::uint32_t kServiceStopped = 1;
inline constexpr std::uint32_t kServiceStartPending = 2;
inline constexpr std::uint32_t kServiceStopPending = 3;
inline constexpr std::uint32_t kServiceRunning = 4;
inline constexpr std::uint32_t kServiceContinuePending = 5;
inline constexpr std::uint32_t kServicePausePending = 6;
inline constexpr std::uint32_t kServicePaused = 7;

struct ServiceStatus {
    std::uint32_t currentState = 0;
    std::uint32_t waitHint = 0;  // milliseconds the service expects its pending state to last
};

struct ServiceConfig {
    // The configured command line: program path, possibly quoted, and its arguments.
    std::wstring binaryPathName;
};

// An open service (OpenService). Closed when destroyed.
class ServiceHandle {
public:
    virtual ~ServiceHandle() = default;
    // QueryServiceConfig; needs kServiceQueryConfig.
    virtual std::uint32_t QueryConfig(ServiceConfig& config) = 0;
    // QueryServiceStatusEx; needs kServiceQueryStatus.
    virtual std::uint32_t QueryStatus(ServiceStatus& status) = 0;
    // ControlService(SERVICE_CONTROL_STOP); needs kServiceStop. `status` receives the state
    // after the request on success and on 1061 (cannot accept the control now) or 1062
    // (not running).
    virtual std::uint32_t Stop(ServiceStatus& status) = 0;
    // StartService without arguments; needs kServiceStart. 1056 when not stopped. Does not
    // wait for the service to run.
    virtual std::uint32_t Start() = 0;
};

// An open manager (OpenSCManager on the local machine). Closed when destroyed.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // On success `service` holds the open service. 1060 when it does not exist, 123 when
    // the name is not a valid service name.
    virtual std::uint32_t OpenService(std::wstring_view name, std::uint32_t access,
                                      std::unique_ptr<ServiceHandle>& service) = 0;
};

// A place where services live: the system's manager or a table of stand-ins.
class ServiceControl {
public:
    virtual ~ServiceControl() = default;
    virtual std::uint32_t OpenManager(std::uint32_t access, std::unique_ptr<ServiceManager>& manager) = 0;
};

}  // namespace platform
