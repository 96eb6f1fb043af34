/*
 * Implements the service control layer over an INI table in which each section is one service,
 * with the keys state, binpath, pendingpolls, waithint and stoperror. OpenManager hands out a
 * TableManager. Its OpenService checks the name and the section, then returns a TableService that
 * rereads the file on every call. That way, edits made to the file between calls are seen. Every
 * read and write of the file runs under one process-wide mutex. Pending states advance only as
 * QueryStatus is polled.
 */
#include "platform/ServiceTable.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "platform/Profile.h"
#include "text/Ascii.h"

namespace platform {
namespace {

// One lock for every table of the process: callers open a table per call, so a lock per
// object would not serialise them.
std::mutex tableMutex;

struct StateName {
    std::uint32_t state;
    const wchar_t* name;
    std::uint32_t settled;  // where a pending state ends; the state itself otherwise
};

// The settled column says where a pending state ends: start_pending and continue_pending end at
// running.
constexpr std::array<StateName, 7> kStates = {{
    {kServiceStopped, L"stopped", kServiceStopped},
    {kServiceStartPending, L"start_pending", kServiceRunning},
    {kServiceStopPending, L"stop_pending", kServiceStopped},
    {kServiceRunning, L"running", kServiceRunning},
    {kServiceContinuePending, L"continue_pending", kServiceRunning},
    {kServicePausePending, L"pause_pending", kServicePaused},
    {kServicePaused, L"paused", kServicePaused},
}};

// The match ignores case. Unknown text gives null, which every caller reports as
// kErrorInvalidData.
const StateName* FindState(std::wstring_view value) {
    for (const auto& s : kStates) {
        if (text::EqualsIgnoringAsciiCase(s.name, value)) return &s;
    }
    return nullptr;
}

const wchar_t* StateText(std::uint32_t state) {
    for (const auto& s : kStates)
        if (s.state == state) return s.name;
    return L"stopped";
}

// Brackets are rejected because a name holding them could not form a section header that the
// profile parser reads back.
bool ValidName(std::wstring_view name) {
    if (name.empty() || name.size() > 256) return false;
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7f || c == L'/' || c == L'\\' || c == L'[' || c == L']') return false;
    return true;
}

bool HasSection(const std::filesystem::path& file, std::wstring_view name) {
    for (const auto& section : GetProfileSectionNames(file))
        if (text::EqualsIgnoringAsciiCase(section, name)) return true;
    return false;
}

class TableService final : public ServiceHandle {
public:
    TableService(std::filesystem::path file, std::wstring name, std::uint32_t access)
        : file_(std::move(file)), name_(std::move(name)), access_(access) {}

    // A missing binpath gives an empty path and still succeeds.
    std::uint32_t QueryConfig(ServiceConfig& config) override {
        if (!(access_ & kServiceQueryConfig)) return kErrorAccessDenied;
        std::lock_guard lock(tableMutex);
        config.binaryPathName = GetProfileString(file_, name_, L"binpath", L"");
        return kErrorSuccess;
    }

    std::uint32_t QueryStatus(ServiceStatus& status) override {
        if (!(access_ & kServiceQueryStatus)) return kErrorAccessDenied;
        std::lock_guard lock(tableMutex);
        const StateName* state = ReadState();
        if (!state) return kErrorInvalidData;
        std::uint32_t current = state->state;
        if (state->settled != state->state) {
            // ReadProfileValue tells an absent key (the pending state then lasts forever) from one
            // set to 0. With stop_pending and pendingpolls=2, the first two polls write 1, then 0,
            // and report stop_pending. The third poll writes state=stopped and reports it.
            if (ReadProfileValue(file_, name_, L"pendingpolls")) {
                int left = GetProfileInt(file_, name_, L"pendingpolls", 0);
                bool written = left > 0 ? Write(L"pendingpolls", std::to_wstring(left - 1))
                                        : Write(L"state", StateText(state->settled));
                if (!written) return kErrorWriteFault;
                if (left <= 0) current = state->settled;
            }
        }
        Fill(status, current);
        return kErrorSuccess;
    }

    std::uint32_t Stop(ServiceStatus& status) override {
        if (!(access_ & kServiceStop)) return kErrorAccessDenied;
        std::lock_guard lock(tableMutex);
        const StateName* state = ReadState();
        if (!state) return kErrorInvalidData;
        // The status is filled first, so the caller has the current state when a stoperror value,
        // 1061 or 1062 is returned.
        Fill(status, state->state);
        // Any nonzero stoperror is returned as the result before the state is looked at, and the
        // state is left unchanged.
        const int stopError = GetProfileInt(file_, name_, L"stoperror", 0);
        if (stopError != 0) return static_cast<std::uint32_t>(stopError);
        // Running, paused, pause_pending and continue_pending all stop at once, with no
        // stop_pending step.
        switch (state->state) {
            case kServiceStopped: return kErrorServiceNotActive;
            case kServiceStartPending:
            case kServiceStopPending: return kErrorServiceCannotAcceptCtrl;
            default: break;
        }
        if (!Write(L"state", StateText(kServiceStopped))) return kErrorWriteFault;
        Fill(status, kServiceStopped);
        return kErrorSuccess;
    }

    std::uint32_t Start() override {
        if (!(access_ & kServiceStart)) return kErrorAccessDenied;
        std::lock_guard lock(tableMutex);
        const StateName* state = ReadState();
        if (!state) return kErrorInvalidData;
        if (state->state != kServiceStopped) return kErrorServiceAlreadyRunning;
        // Start goes straight to running, never through start_pending.
        return Write(L"state", StateText(kServiceRunning)) ? kErrorSuccess : kErrorWriteFault;
    }

private:
    // A service with no state key counts as stopped.
    const StateName* ReadState() const { return FindState(GetProfileString(file_, name_, L"state", L"stopped")); }

    void Fill(ServiceStatus& status, std::uint32_t state) const {
        status.currentState = state;
        // A negative waithint is reported as 0.
        status.waitHint = static_cast<std::uint32_t>(std::max(0, GetProfileInt(file_, name_, L"waithint", 0)));
    }

    bool Write(std::wstring_view key, std::wstring_view value) const {
        return WriteProfileString(file_, name_, key, value);
    }

    std::filesystem::path file_;
    std::wstring name_;
    std::uint32_t access_;
};

class TableManager final : public ServiceManager {
public:
    explicit TableManager(std::filesystem::path file) : file_(std::move(file)) {}

    std::uint32_t OpenService(std::wstring_view name, std::uint32_t access,
                              std::unique_ptr<ServiceHandle>& service) override {
        // The name is checked before the lock is taken and before the file is read.
        if (!ValidName(name)) return kErrorInvalidName;
        std::lock_guard lock(tableMutex);
        if (!HasSection(file_, name)) return kErrorServiceDoesNotExist;
        service = std::make_unique<TableService>(file_, std::wstring(name), access);
        return kErrorSuccess;
    }

private:
    std::filesystem::path file_;
};

}  // namespace

// The access mask is not checked. A missing file, or a path that is not a regular file, gives
// kErrorFileNotFound.
std::uint32_t ServiceTable::OpenManager(std::uint32_t, std::unique_ptr<ServiceManager>& manager) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) return kErrorFileNotFound;
    manager = std::make_unique<TableManager>(file_);
    return kErrorSuccess;
}

}  // namespace platform
