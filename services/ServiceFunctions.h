// The product's services by name: is one installed, where is its program, start it, stop
// it and wait until it has stopped.
//
// Errors of the service manager are raised as std::runtime_error with a UTF-8 text naming
// the call, the service and the Win32 code, such as "OpenService('vxserver') failed(5)".
// A service that does not exist (1060) or an invalid name (123) is not an error. Every
// handle opened is closed on every path.
//
// Thread-safe: each call opens its own manager and service.
#pragma once

#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/ServiceControl.h"

namespace services {

// Room for a program path, terminator included; a longer path counts as missing.
inline constexpr size_t kMaxPath = 260;

// True if the service exists; false if it does not or the name is invalid; raises otherwise.
bool IsServiceInstalled(std::wstring_view name, platform::ServiceControl& control);

// Writes the program path of the service's configured command line, without its arguments
// and quotes, to *path and returns its length. 0 (and *path emptied) when the service does
// not exist, the name is invalid or the path has kMaxPath characters or more; -1 when
// `path` is null; raises when the manager, the service or its configuration cannot be read.
int QueryServiceBinaryPath(std::wstring_view name, std::wstring* path, platform::ServiceControl& control);

// Asks the service to start and returns true without waiting for it, also when the request
// fails (such as 1056, already running), the name is empty or the service does not exist.
// Raises when the manager or the service cannot be opened.
bool StartServiceByName(std::wstring_view name, platform::ServiceControl& control);

// Stops the service and waits for it: first for a pending state to end (at most 30 s), then,
// after the stop request, for the stopped state (at most 30 s more), polling every wait
// hint / 10 clamped to 1..10 s. True when it is stopped, was stopped, is not running
// (1062), does not exist, or the name is empty or invalid; false when a wait runs out;
// raises on other errors. Logs "stop {} spend time: {}ms" at debug level once the service
// was opened.
bool StopServiceByName(std::wstring_view name, platform::ServiceControl& control, platform::Clock& clock);

}  // namespace services
