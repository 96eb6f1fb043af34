/*
 * Tests vxServiceProc against a service table written to a temporary file. The service names the
 * tests pass are resolved against the detected installation and then stopped or started through
 * the table. StartRecorder wraps the table's ServiceControl and logs every service opened with
 * start access, so a test can see which starts destroying a vxServiceProc triggers and in what
 * order. Each test writes the table, builds a proc, then checks its results, the states written
 * back to the file and the recorded starts.
 */
#include "services/vxServiceProc.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <vector>

#include "platform/SystemdServices.h"
#include "services/ServiceBackend.h"
#include "tests/services/ServiceTableFixture.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace {

using services::vxServiceProc;

// Passes every call on to a table and notes, in order, the services opened to be started.
class StartRecorder final : public platform::ServiceControl {
public:
    // Keeps the wrapped control alive for as long as the recorder lives.
    explicit StartRecorder(std::shared_ptr<platform::ServiceControl> inner) : inner_(std::move(inner)) {}

    // On success it wraps the inner manager in a Manager that points back to this recorder; on an
    // error it leaves `manager` untouched and returns the code.
    std::uint32_t OpenManager(std::uint32_t access, std::unique_ptr<platform::ServiceManager>& manager) override {
        std::unique_ptr<platform::ServiceManager> inner;
        std::uint32_t err = inner_->OpenManager(access, inner);
        if (!err) manager = std::make_unique<Manager>(std::move(inner), *this);
        return err;
    }

    // Returns a copy taken under the lock, so the caller never reads starts_ while another thread
    // appends to it.
    std::vector<std::wstring> Starts() {
        std::lock_guard lock(mutex_);
        return starts_;
    }

private:
    class Manager final : public platform::ServiceManager {
    public:
        Manager(std::unique_ptr<platform::ServiceManager> inner, StartRecorder& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        std::uint32_t OpenService(std::wstring_view name, std::uint32_t access,
                                  std::unique_ptr<platform::ServiceHandle>& service) override {
            // Only opens that ask for start access are recorded, and the name is noted before the
            // inner open runs, so a service that cannot be opened is still recorded.
            if (access & platform::kServiceStart) {
                std::lock_guard lock(owner_.mutex_);
                owner_.starts_.emplace_back(name);
            }
            return inner_->OpenService(name, access, service);
        }

    private:
        std::unique_ptr<platform::ServiceManager> inner_;
        // A plain reference, so the recorder must outlive every Manager it hands out.
        StartRecorder& owner_;
    };

    std::shared_ptr<platform::ServiceControl> inner_;
    // Guards starts_, which Manager objects may append to from several threads.
    std::mutex mutex_;
    std::vector<std::wstring> starts_;
};

class vxServiceProcTest : public servicetest::ServiceTableFixture {
protected:
    // Builds through recorder_ so every start is logged; tests that pass table_ directly bypass
    // the recorder.
    std::unique_ptr<vxServiceProc> MakeProc() { return std::make_unique<vxServiceProc>(recorder_, clock_); }

    // A member of the derived class is initialised after the fixture's members, so table_ already
    // exists here.
    std::shared_ptr<StartRecorder> recorder_ = std::make_shared<StartRecorder>(table_);
};

// Holds both 64-bit and 32-bit sections, so the first detection case shows the 64-bit server wins;
// the folder comes from the quoted binpath.
const std::string kInstalled64 =
    "[vxserver64]\nbinpath=\"/opt/tarvolt/vx server/vxserver64.exe\" -service\nstate=running\n"
    "[vxgamemgr64]\nstate=running\n"
    "[vxdiskless64]\nstate=running\n"
    "[vxserver]\nbinpath=/opt/old/vxserver\nstate=running\n"
    "[vxgamemgr]\nstate=running\n";

TEST_F(vxServiceProcTest, DetectsTheInstallation) {
    struct Case {
        std::string table;  // "-" for no table file at all
        bool is64;
        bool is32;
        const wchar_t* folder;
    };
    // Worked cases: the quoted "/opt/tarvolt/vx server/vxserver64.exe" gives "/opt/tarvolt/vx
    // server", and the unquoted "/opt/tarvolt/vxserver -service" gives "/opt/tarvolt". A lone
    // vxgamemgr section sets neither flag. A path over 260 characters, an empty binpath or one
    // without a folder keeps is64 but leaves the folder empty.
    const Case cases[] = {
        {kInstalled64, true, false, L"/opt/tarvolt/vx server"},
        {"[vxserver]\nbinpath=/opt/tarvolt/vxserver -service\n", false, true, L"/opt/tarvolt"},
        {"[vxgamemgr]\nbinpath=/opt/tarvolt/vxgamemgr\n", false, false, L""},
        {"[vxserver64]\nbinpath=/opt/" + std::string(260, 'd') + "/vxserver64\n", true, false, L""},
        {"[vxserver64]\nbinpath=\n", true, false, L""},
        {"[vxserver64]\nbinpath=vxserver64.exe\n", true, false, L""},
        {"-", false, false, L""},
    };
    for (const Case& c : cases) {
        // Removes the file before each case so that a "-" case really has no table and no earlier
        // case's file carries over.
        std::filesystem::remove(file_);
        if (c.table != "-") Write(c.table);
        // One table_ serves every case, so these expectations rely on it reading the file as it is
        // now.
        vxServiceProc proc(table_, clock_);
        EXPECT_EQ(proc.is64, c.is64) << c.table;
        EXPECT_EQ(proc.is32, c.is32) << c.table;
        EXPECT_EQ(proc.installFolder, c.folder) << c.table;
    }
}

// With a 64-bit install, "vxgamemgr" gets "64" appended while "vxserver64" is left alone; the
// 32-bit sections stay running.
TEST_F(vxServiceProcTest, SixtyFourBitNamesGetTheSuffixOnce) {
    Write(kInstalled64);
    auto proc = MakeProc();
    EXPECT_TRUE(proc->Stop(L"vxgamemgr"));
    EXPECT_TRUE(proc->Stop(L"vxserver64"));
    EXPECT_EQ(proc->StoppedServices(), (std::set<std::wstring>{L"vxgamemgr64", L"vxserver64"}));
    EXPECT_EQ(State(L"vxgamemgr64"), L"stopped");
    EXPECT_EQ(State(L"vxserver64"), L"stopped");
    EXPECT_EQ(State(L"vxgamemgr"), L"running");
    EXPECT_EQ(State(L"vxserver"), L"running");
}

// With only the 32-bit server installed, names are used as given, even though a vxgamemgr64
// section exists.
TEST_F(vxServiceProcTest, ThirtyTwoBitNamesAreUsedAsGiven) {
    Write("[vxserver]\nbinpath=/opt/tarvolt/vxserver\nstate=running\n[vxgamemgr]\nstate=running\n"
          "[vxgamemgr64]\nstate=running\n");
    auto proc = MakeProc();
    ASSERT_TRUE(proc->is32);
    EXPECT_TRUE(proc->Stop(L"vxgamemgr"));
    EXPECT_EQ(State(L"vxgamemgr"), L"stopped");
    EXPECT_EQ(State(L"vxgamemgr64"), L"running");
    EXPECT_EQ(proc->StoppedServices(), std::set<std::wstring>{L"vxgamemgr"});
}

TEST_F(vxServiceProcTest, StopOutcomesAndWhatDestructionStartsAgain) {
    Write(
        "[vxserver]\nbinpath=/opt/tarvolt/vxserver\nstate=running\n"
        "[already]\nstate=stopped\n"
        "[stopping]\nstate=stop_pending\npendingpolls=2\n"
        "[stuck]\nstate=start_pending\n"
        "[refuses]\nstate=running\nstoperror=1051\n");
    auto proc = MakeProc();
    struct Case {
        const wchar_t* name;
        bool result;
    };
    // Every service that ends up stopped is recorded, including one that was already stopped or is
    // missing; the failed stop and the empty name are not recorded.
    const Case cases[] = {
        {L"already", true},    // stopped before: recorded like any other
        {L"stopping", true},   // stops within the waits
        {L"missing", true},    // not there: recorded, its start is a no-op
        {L"refuses", false},   // the stop request fails
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(proc->Stop(c.name), c.result) << text::WideToUtf8(c.name);

    // "stuck" never leaves start_pending, so Stop keeps waiting until more than 30000 ms of clock
    // time have passed and then returns false.
    const std::uint64_t before = clock_.NowMs();
    EXPECT_FALSE(proc->Stop(L"stuck"));
    EXPECT_GT(clock_.NowMs() - before, 30000u);

    EXPECT_EQ(proc->StoppedServices(), (std::set<std::wstring>{L"already", L"missing", L"stopping"}));
    EXPECT_EQ(State(L"stopping"), L"stopped");
    EXPECT_EQ(State(L"refuses"), L"running");
    EXPECT_EQ(State(L"stuck"), L"start_pending");

    // Destruction starts each recorded service once, in the set's name order; "refuses" and
    // "stuck" were never recorded, so they are not started.
    proc.reset();
    EXPECT_EQ(recorder_->Starts(), (std::vector<std::wstring>{L"already", L"missing", L"stopping"}));
    EXPECT_EQ(State(L"already"), L"running");
    EXPECT_EQ(State(L"stopping"), L"running");
    EXPECT_EQ(State(L"stuck"), L"start_pending");
    // "missing" has no section at all, so starting it writes nothing and the fallback shows.
    EXPECT_EQ(State(L"missing"), L"(none)");
    EXPECT_EQ(State(L"refuses"), L"running");
}

// Three Stop calls run at once on one proc; whatever order the threads finish in, the restarts
// come in sorted order: vxdiskless64, vxgamemgr64, vxserver64.
TEST_F(vxServiceProcTest, ThreeConcurrentStopsThenRestartInNameOrder) {
    Write(
        "[vxserver64]\nbinpath=/opt/tarvolt/vxserver64\nstate=stop_pending\npendingpolls=3\n"
        "[vxgamemgr64]\nstate=running\n"
        "[vxdiskless64]\nstate=start_pending\npendingpolls=2\n");
    auto proc = MakeProc();
    std::vector<std::future<bool>> jobs;
    for (const wchar_t* name : {L"vxserver", L"vxgamemgr", L"vxdiskless"})
        jobs.push_back(std::async(std::launch::async, [&proc, name] { return proc->Stop(name); }));
    for (auto& job : jobs) EXPECT_TRUE(job.get());
    EXPECT_EQ(proc->StoppedServices(), (std::set<std::wstring>{L"vxdiskless64", L"vxgamemgr64", L"vxserver64"}));
    for (const wchar_t* name : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"})
        EXPECT_EQ(State(name), L"stopped") << text::WideToUtf8(name);

    proc.reset();
    EXPECT_EQ(recorder_->Starts(), (std::vector<std::wstring>{L"vxdiskless64", L"vxgamemgr64", L"vxserver64"}));
    for (const wchar_t* name : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"})
        EXPECT_EQ(State(name), L"running") << text::WideToUtf8(name);
}

TEST_F(vxServiceProcTest, StartForgetsTheServiceAndErrorsAreFalse) {
    Write(kInstalled64);
    auto proc = MakeProc();
    ASSERT_TRUE(proc->Stop(L"vxgamemgr"));
    // Start removes the service from the stopped set, so destruction does not start it a second
    // time.
    EXPECT_TRUE(proc->Start(L"vxgamemgr"));
    EXPECT_EQ(State(L"vxgamemgr64"), L"running");
    EXPECT_TRUE(proc->StoppedServices().empty());
    EXPECT_FALSE(proc->Start(L""));

    // Without its table the manager cannot be opened: both report false, nothing escapes.
    ASSERT_TRUE(proc->Stop(L"vxdiskless"));
    // With the file gone, opening the manager fails and OpenService is never reached, so both
    // calls return false and vxdiskless64 stays recorded.
    std::filesystem::remove(file_);
    EXPECT_FALSE(proc->Stop(L"vxserver"));
    EXPECT_FALSE(proc->Start(L"vxdiskless"));
    EXPECT_EQ(proc->StoppedServices(), std::set<std::wstring>{L"vxdiskless64"});
    proc.reset();
    // Only the explicit Start above reached OpenService; the restart of vxdiskless64 at
    // destruction fails at the manager and leaves no record.
    EXPECT_EQ(recorder_->Starts(), std::vector<std::wstring>{L"vxgamemgr64"});
}

TEST_F(vxServiceProcTest, ANamedServiceTableIsUsed) {
    Write(kInstalled64);
    // MakeServiceControl builds its own control from the file path instead of using the fixture's
    // table_.
    vxServiceProc proc(services::MakeServiceControl(file_), clock_);
    EXPECT_TRUE(proc.is64);
    EXPECT_EQ(proc.installFolder, L"/opt/tarvolt/vx server");
}

TEST_F(vxServiceProcTest, WithoutARunningSystemdNothingIsInstalledAndStopsFail) {
    // Skipped where systemd runs, since the results would then depend on the machine's real units.
    if (std::filesystem::exists("/run/systemd/system")) GTEST_SKIP() << "systemd runs on this machine";
    // With no systemd, detection finds nothing, Stop fails, and nothing is recorded for a restart.
    vxServiceProc proc(std::make_shared<platform::SystemdServices>(), clock_);
    EXPECT_FALSE(proc.is64);
    EXPECT_FALSE(proc.is32);
    EXPECT_EQ(proc.installFolder, L"");
    EXPECT_FALSE(proc.Stop(L"vxserver"));
    EXPECT_TRUE(proc.StoppedServices().empty());
}

}  // namespace
