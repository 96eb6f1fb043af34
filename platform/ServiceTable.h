// A service table file standing in for the system's services ("-services=FILE"): for
// machines without the product's services, for trials, demos and tests.
//
// INI form, one section per service name (names compare ignoring case):
//
//   [vxserver64]
//   binpath="/opt/tarvolt/vxserver64" -service
//   state=running
//   stoperror=1051
//   waithint=2000
//   pendingpolls=2
//
// `binpath` is the configured command line as stored (quotes and arguments allowed);
// `state` is stopped | start_pending | stop_pending | running | continue_pending |
// pause_pending | paused, and a missing state is stopped; the optional `stoperror` is the
// Win32 error that every stop request fails with; the optional `waithint` is the wait
// hint in ms reported with the status; `pendingpolls` is described below.
//
// A value that both begins and ends with a double quote loses that pair when read (INI
// rule), so a command line such as `"/a b/x" "-y"` is written inside one more pair of quotes.
//
// Changes over time: a pending state (start_pending, stop_pending, continue_pending,
// pause_pending) is reported by `pendingpolls` more status queries, each of which counts
// the value down in the file; the query after them finds the settled state (stopped,
// running, running, paused), which is written to the file. Without `pendingpolls` a
// pending state never settles. Only status queries count, never time.
//
// Requests: a stop moves running, paused, continue_pending and pause_pending to stopped;
// it fails with 1062 on stopped and 1061 on start_pending or stop_pending; `stoperror`
// (when not 0) makes it fail with that code and change nothing. A start moves stopped to
// running and fails with 1056 on any other state. Every change rewrites the file at once,
// so the file shows what was stopped and started.
//
// Errors: opening the manager fails with 2 when the file does not exist; a name that is
// empty, longer than 256 characters or holds '/', '\', '[', ']' or a control character is
// invalid (123); a section that is missing is a service that does not exist (1060); an
// unknown state text fails the status query with 13; a file that cannot be rewritten fails
// the request with 29; an operation without its access right fails with 5.
//
// Thread-safe: every read-change-write of a table is serialised within the process.
#pragma once

#include <filesystem>

#include "platform/ServiceControl.h"

namespace platform {

inline constexpr std::uint32_t kErrorWriteFault = 29;

class ServiceTable final : public ServiceControl {
public:
    explicit ServiceTable(std::filesystem::path file) : file_(std::move(file)) {}

    std::uint32_t OpenManager(std::uint32_t access, std::unique_ptr<ServiceManager>& manager) override;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace platform
