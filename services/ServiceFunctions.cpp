/*
 * Each public function opens a fresh manager and service through the given ServiceControl, and
 * unique_ptr closes both on every return or throw. Missing services and invalid names become null
 * handles and quiet results; other codes become runtime_error through Raise. A stop runs two
 * waits: first until a pending start or stop settles, then, after the request, until the state is
 * stopped. Each wait is bounded by kStopTimeoutMs and paced by WaitStepMs on the injected clock.
 */
#include "services/ServiceFunctions.h"

#include <fmt/xchar.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "log/Log.h"
#include "platform/PathArgs.h"
#include "text/Encoding.h"

namespace services {
namespace {

using platform::ServiceHandle;
using platform::ServiceManager;

// Bound of each of the two waits, so a stop can take about 60 s in all.
constexpr std::uint64_t kStopTimeoutMs = 30000;

[[noreturn]] void Raise(const std::wstring& message) { throw std::runtime_error(text::WideToUtf8(message)); }

std::unique_ptr<ServiceManager> OpenManager(std::wstring_view name, platform::ServiceControl& control) {
    std::unique_ptr<ServiceManager> manager;
    if (std::uint32_t err = control.OpenManager(platform::kScManagerConnect, manager))
        Raise(fmt::format(L"OpenSCManager('{}') failed({})", name, err));
    return manager;
}

// The service, or null when it does not exist or its name is invalid.
std::unique_ptr<ServiceHandle> OpenService(ServiceManager& manager, std::wstring_view name, std::uint32_t access) {
    std::unique_ptr<ServiceHandle> service;
    std::uint32_t err = manager.OpenService(name, access, service);
    // To every caller here, 1060 and 123 both mean there is no such service.
    if (err == platform::kErrorServiceDoesNotExist || err == platform::kErrorInvalidName) return nullptr;
    if (err) Raise(fmt::format(L"OpenService('{}') failed({})", name, err));
    return service;
}

std::uint32_t WaitStepMs(const platform::ServiceStatus& status) {
    // A tenth of the hint, held within 1 to 10 s: a hint of 2000 ms gives 200, raised to 1000; 0
    // gives 1000; 300000 gives 10000.
    return std::clamp<std::uint32_t>(status.waitHint / 10, 1000, 10000);
}

void QueryStatus(ServiceHandle& service, std::wstring_view name, platform::ServiceStatus& status) {
    if (std::uint32_t err = service.QueryStatus(status))
        Raise(fmt::format(L"QueryServiceStatusEx('{}') failed({})", name, err));
}

// Logs how long a stop took, however the stop ends.
class StopTimer {
public:
    StopTimer(std::wstring_view name, platform::Clock& clock) : name_(name), clock_(clock), start_(clock.NowMs()) {}
    // Catches everything because a destructor that throws while a raised error unwinds would end
    // the program.
    ~StopTimer() {
        try {
            logging::debug(L"stop {} spend time: {}ms", name_, clock_.NowMs() - start_);
        } catch (...) {
        }
    }
    std::uint64_t Elapsed() const { return clock_.NowMs() - start_; }

private:
    // A view, so the caller's name must outlive the timer; this holds because both live within
    // StopServiceByName.
    std::wstring_view name_;
    platform::Clock& clock_;
    std::uint64_t start_;
};

}  // namespace

bool IsServiceInstalled(std::wstring_view name, platform::ServiceControl& control) {
    auto manager = OpenManager(name, control);
    return OpenService(*manager, name, platform::kServiceQueryStatus) != nullptr;
}

int QueryServiceBinaryPath(std::wstring_view name, std::wstring* path, platform::ServiceControl& control) {
    if (!path) return -1;
    auto manager = OpenManager(name, control);
    auto service = OpenService(*manager, name, platform::kServiceQueryConfig);
    // Emptied before the existence check, so a missing service leaves *path empty.
    path->clear();
    if (!service) return 0;
    platform::ServiceConfig config;
    if (std::uint32_t err = service->QueryConfig(config))
        Raise(fmt::format(L"QueryServiceConfig('{}') failed({})", name, err));
    std::wstring program = platform::PathUnquoteSpaces(platform::PathRemoveArgs(config.binaryPathName));
    // A path that would not fit the 260-character buffer with its terminator is not usable.
    if (program.size() >= kMaxPath) return 0;
    *path = std::move(program);
    return static_cast<int>(path->size());
}

bool StartServiceByName(std::wstring_view name, platform::ServiceControl& control) {
    if (name.empty()) return true;
    auto manager = OpenManager(name, control);
    auto service = OpenService(*manager, name, platform::kServiceStart | platform::kServiceQueryStatus);
    // A failed request, 1056 (already running) included, leaves the result as it is.
    if (service) service->Start();
    return true;
}

bool StopServiceByName(std::wstring_view name, platform::ServiceControl& control, platform::Clock& clock) {
    if (name.empty()) return true;
    auto manager = OpenManager(name, control);
    auto service = OpenService(*manager, name, platform::kServiceStop | platform::kServiceQueryStatus);
    if (!service) return true;

    StopTimer timer(name, clock);
    platform::ServiceStatus status;
    // Let a start or stop in progress finish before asking for a stop.
    while (status.currentState < platform::kServiceRunning) {
        QueryStatus(*service, name, status);
        if (status.currentState == platform::kServiceStopped) return true;
        // Checked after the query, so a service that reaches stopped on the last round still
        // returns true.
        if (timer.Elapsed() > kStopTimeoutMs) return false;
        clock.SleepMs(WaitStepMs(status));
    }

    // Stop also refreshes status, which decides the early return below. A refusal because the
    // service cannot accept the control is not raised; the loop below keeps polling until stopped
    // or out of time.
    if (std::uint32_t err = service->Stop(status)) {
        if (err == platform::kErrorServiceNotActive) return true;
        if (err != platform::kErrorServiceCannotAcceptCtrl)
            Raise(fmt::format(L"ControlService('{}') failed({})", name, err));
    }

    // The second wait gets its own 30 s, counted from the request rather than from the first poll.
    const std::uint64_t start2 = clock.NowMs();
    if (status.currentState == platform::kServiceStopped) return true;
    for (;;) {
        QueryStatus(*service, name, status);
        if (status.currentState == platform::kServiceStopped) return true;
        if (clock.NowMs() - start2 > kStopTimeoutMs) return false;
        clock.SleepMs(WaitStepMs(status));
    }
}

}  // namespace services
