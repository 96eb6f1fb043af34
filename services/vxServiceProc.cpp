/*
 * Detection runs once, in Detect, before any member is set, because the detected values are const
 * members that only an initialiser list can fill; the delegating constructors carry its result in.
 * Stop and Start map a name to its full form, call the service functions and keep stopped_ under
 * lock_. The destructor restarts whatever is left in that set.
 */
#include "services/vxServiceProc.h"

#include <exception>
#include <utility>

#include "services/ServiceBackend.h"
#include "services/ServiceFunctions.h"
#include "text/PathText.h"

namespace services {

vxServiceProc::vxServiceProc() : vxServiceProc(nullptr, platform::SystemClock()) {}

vxServiceProc::vxServiceProc(std::shared_ptr<platform::ServiceControl> control, platform::Clock& clock)
    : vxServiceProc(Detect(std::move(control)), clock) {}

vxServiceProc::vxServiceProc(Installation found, platform::Clock& clock)
    : is64(found.is64),
      is32(found.is32),
      installFolder(std::move(found.installFolder)),
      control_(std::move(found.control)),
      clock_(clock) {}

vxServiceProc::Installation vxServiceProc::Detect(std::shared_ptr<platform::ServiceControl> control) {
    Installation found;
    found.control = control ? std::move(control) : MakeServiceControl({});
    std::wstring program;
    try {
        found.is64 = IsServiceInstalled(L"vxserver64", *found.control);
        // The 32-bit service is asked about only when the 64-bit one is missing, so is32 stays
        // false on a 64-bit installation.
        if (found.is64) {
            QueryServiceBinaryPath(L"vxserver64", &program, *found.control);
        } else {
            found.is32 = IsServiceInstalled(L"vxserver", *found.control);
            if (found.is32) QueryServiceBinaryPath(L"vxserver", &program, *found.control);
        }
    } catch (...) {
        program.clear();
    }
    // The folder is the path without its last part: "/opt/x/server" gives "/opt/x".
    if (!program.empty()) found.installFolder = text::PathToWide(text::WideToPath(program).parent_path());
    return found;
}

vxServiceProc::~vxServiceProc() {
    // Start works on the set itself, so walk a copy.
    for (const std::wstring& name : StoppedServices()) Start(name);
}

std::wstring vxServiceProc::FullName(std::wstring_view name) const {
    std::wstring full(name);
    // "vxserver" becomes "vxserver64", and a name already ending in "64" is kept, so both forms
    // reach one entry.
    if (is64 && !full.ends_with(L"64")) full += L"64";
    return full;
}

bool vxServiceProc::Stop(std::wstring_view name) {
    if (name.empty()) return false;
    try {
        const std::wstring full = FullName(name);
        if (!StopServiceByName(full, *control_, clock_)) return false;
        std::lock_guard lock(lock_);
        stopped_.insert(full);
        return true;
    } catch (...) {
        return false;
    }
}

bool vxServiceProc::Start(std::wstring_view name) {
    if (name.empty()) return false;
    try {
        const std::wstring full = FullName(name);
        // StartServiceByName returns true even when the request fails, so any call that does not
        // raise forgets the name.
        if (!StartServiceByName(full, *control_)) return false;
        std::lock_guard lock(lock_);
        stopped_.erase(full);
        return true;
    } catch (...) {
        return false;
    }
}

std::set<std::wstring> vxServiceProc::StoppedServices() const {
    std::lock_guard lock(lock_);
    return stopped_;
}

}  // namespace services
