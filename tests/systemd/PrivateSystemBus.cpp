/*
 * Runs a private dbus-daemon as a system bus on a socket in dir_ and points
 * DBUS_SYSTEM_BUS_ADDRESS at it. If asked, it then starts python-dbusmock with a template that
 * serves the systemd manager for the given units, passed as JSON. Each stage waits until its
 * process answers or exits, reports failures through ADD_FAILURE, and sets ready_ only when every
 * stage succeeds. The destructor stops the manager, then the daemon, and restores the environment
 * variable. Journal and ActiveState read back what the mock recorded and the state it reports.
 */
#include "tests/systemd/PrivateSystemBus.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// posix_spawn passes this environment on, so children see the DBUS_SYSTEM_BUS_ADDRESS set here.
extern char** environ;

namespace systemdtest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
// Debian's interpreter: python3-dbusmock is installed for it, not for any other python3 on PATH.
constexpr const char* kPython = "/usr/bin/python3";

// Escapes only quotes and backslashes, so a"b becomes "a\"b".
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Produces, for example, {"journal": "...", "units": [{"name": "a", "active": "active", "exec":
// ["x"]}]}, adding stop_error only when it is non-empty.
std::string Parameters(const std::vector<MockUnit>& units, const std::filesystem::path& journal) {
    std::ostringstream json;
    json << "{\"journal\": " << JsonString(journal.string()) << ", \"units\": [";
    for (size_t i = 0; i < units.size(); ++i) {
        const MockUnit& u = units[i];
        json << (i ? ", " : "") << "{\"name\": " << JsonString(u.name) << ", \"active\": " << JsonString(u.activeState)
             << ", \"exec\": [";
        for (size_t a = 0; a < u.exec.size(); ++a) json << (a ? ", " : "") << JsonString(u.exec[a]);
        json << "]";
        if (!u.stopError.empty()) json << ", \"stop_error\": " << JsonString(u.stopError);
        json << "}";
    }
    json << "]}";
    return json.str();
}

// Starts `argv` with its standard output and error going to `output`.
pid_t Spawn(const std::vector<std::string>& argv, const std::filesystem::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the output file for appending as fd 1, then duplicates it onto fd 2 so both streams
    // land in one file.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so args[0] must be a full path; a failed spawn returns -1.
    const int r = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Sends SIGTERM and polls up to 200 times, 10 ms apart (about 2 s), then sends SIGKILL and blocks;
// pid becomes -1 once reaped, so a second call does nothing.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    pid = -1;
}

// A WNOHANG wait reaps the child if it has exited, so callers mark the pid -1 and never wait on it
// again.
bool Exited(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

// Closes its connection on every return path; a null bus is accepted by sd_bus_flush_close_unref.
struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

}  // namespace

PrivateSystemBus::PrivateSystemBus(const std::vector<MockUnit>& units, bool withManager) {
    const std::filesystem::path socket = dir_ / "system_bus_socket";
    {
        // The inner scope closes the config file before the daemon is started to read it.
        std::ofstream config(dir_ / "bus.conf");
        // The policy lets any user own any name and send anywhere, so the mock can take the
        // systemd name on this bus.
        config << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig>\n"
                  "  <type>system</type>\n"
                  "  <listen>unix:path="
               << socket.string()
               << "</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow user=\"*\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "    <allow send_destination=\"*\"/>\n"
                  "    <allow receive_type=\"method_call\"/>\n"
                  "    <allow receive_type=\"method_return\"/>\n"
                  "    <allow receive_type=\"error\"/>\n"
                  "    <allow receive_type=\"signal\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n";
    }
    daemon_ = Spawn({kDaemon, "--config-file=" + (dir_ / "bus.conf").string(), "--nofork", "--nopidfile"},
                    dir_ / "dbus-daemon.out");
    // On failure it returns with ready_ false; the destructor still stops whatever was started.
    if (daemon_ <= 0 || !WaitForSocket()) {
        ADD_FAILURE() << "dbus-daemon did not start (needs the package dbus-daemon): "
                      << testsupport::ReadFile(dir_ / "dbus-daemon.out");
        return;
    }
    // The old value is saved before being overwritten, so the destructor can restore it.
    if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        hadAddress_ = true;
        previousAddress_ = previous;
    }
    // Set before WaitForConnection, because sd_bus_open_system looks up the bus through this
    // variable.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    if (!WaitForConnection()) {
        ADD_FAILURE() << "dbus-daemon does not accept connections: " << testsupport::ReadFile(dir_ / "dbus-daemon.out");
        return;
    }
    // Without a manager, the bus on its own counts as ready.
    if (!withManager) {
        ready_ = true;
        return;
    }

    const char* source = std::getenv("FERROVANE_SOURCE_DIR");
    // The environment variable, when set, overrides the compiled-in source folder.
    const std::filesystem::path root = source ? source : FERROVANE_TEST_SOURCE_DIR;
    manager_ = Spawn({kPython, "-m", "dbusmock", "--system", "--template",
                      (root / "tests/systemd/systemd_units.py").string(), "--parameters",
                      Parameters(units, dir_ / "journal")},
                     dir_ / "manager.out");
    if (manager_ <= 0 || !WaitForManager()) {
        ADD_FAILURE() << "the systemd manager did not start on the test bus (needs python3-dbusmock): "
                      << testsupport::ReadFile(dir_ / "manager.out");
        return;
    }
    ready_ = true;
}

PrivateSystemBus::~PrivateSystemBus() {
    Stop(manager_);
    Stop(daemon_);
    if (hadAddress_)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", previousAddress_.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// Polls `ready` up to 1000 times at 10 ms (about 10 s), stopping early and marking the daemon
// reaped if it exits.
bool PrivateSystemBus::WaitForDaemon(const std::function<bool()>& ready) {
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
        if (Exited(daemon_)) {
            daemon_ = -1;
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

bool PrivateSystemBus::WaitForSocket() {
    return WaitForDaemon([&] { return std::filesystem::exists(dir_ / "system_bus_socket"); });
}

bool PrivateSystemBus::WaitForConnection() {
    // The socket appears when the daemon binds it, a moment before it listens.
    return WaitForDaemon([] {
        // Each attempt opens a fresh connection and drops it at once.
        Bus bus;
        return sd_bus_open_system(&bus.bus) >= 0;
    });
}

bool PrivateSystemBus::WaitForManager() {
    Bus bus;
    // One connection serves every poll, for up to 1500 tries at 10 ms (about 15 s).
    if (sd_bus_open_system(&bus.bus) < 0) return false;
    for (int i = 0; i < 1500; ++i) {
        // The manager takes its name before it loads the template, but answers calls only
        // once the template is loaded: a call queued now waits for it.
        if (sd_bus_call_method(bus.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", nullptr, nullptr, "s", "org.freedesktop.systemd1") >= 0)
            return true;
        // Stops waiting as soon as the mock process has exited.
        if (Exited(manager_)) {
            manager_ = -1;
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Returns no lines when the journal file does not exist yet.
std::vector<std::string> PrivateSystemBus::Journal() const {
    std::vector<std::string> lines;
    std::ifstream in(dir_ / "journal");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// LoadUnit resolves the unit's object path, and its ActiveState property is then read there; any
// failing step gives an empty string.
std::string PrivateSystemBus::ActiveState(const std::string& unit) const {
    Bus bus;
    if (sd_bus_open_system(&bus.bus) < 0) return {};
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus.bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                           "org.freedesktop.systemd1.Manager", "LoadUnit", nullptr, &reply, "s", unit.c_str()) < 0)
        return {};
    const char* path = nullptr;
    std::string state;
    if (sd_bus_message_read(reply, "o", &path) >= 0) {
        char* value = nullptr;
        if (sd_bus_get_property_string(bus.bus, "org.freedesktop.systemd1", path, "org.freedesktop.systemd1.Unit",
                                       "ActiveState", nullptr, &value) >= 0) {
            state = value;
            // sd_bus_get_property_string allocates the string, so it is freed after being copied
            // into state.
            free(value);
        }
    }
    // Frees the reply whether or not reading the path succeeded.
    sd_bus_message_unref(reply);
    return state;
}

}  // namespace systemdtest
