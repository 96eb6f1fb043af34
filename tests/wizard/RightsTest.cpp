// The wizard started by an ordinary user: the system's services would refuse the first
// stop, so the frame says at once that it needs an administrator.
#include <sys/wait.h>
#include <unistd.h>

#include "app/Strings.h"
#include "app/wizard/CferrovaneDlg.h"
#include "tests/wizard/WizardFixture.h"

namespace wizardtest {
namespace {

using app::wizard::CferrovaneDlg;

class RightsTest : public WizardTest {
protected:
    // Opens the frame in a child process that runs as the user nobody when the test runs as
    // root, and returns the child's verdict: 0 when `check` held, else what went wrong.
    int OpenFrameAsOrdinaryUser(const std::function<bool(CferrovaneDlg&)>& check) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(3);
            CferrovaneDlg frame;
            frame.Create();
            _exit(check(frame) ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) return 4;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
    }
};

TEST_F(RightsTest, UnderSystemdAnOrdinaryUserIsToldToRunItAsAdministrator) {
    app::SetCommandLineArguments({L"ferrovane"});  // no service table: the system's services
    EXPECT_EQ(OpenFrameAsOrdinaryUser([this](CferrovaneDlg& frame) {
                  return frame.IsEnding() && prompts.boxes.size() == 1 &&
                         prompts.boxes[0].text.find(L"必须以管理员身份运行") != std::wstring::npos &&
                         prompts.boxes[0].text.find(L"pkexec") != std::wstring::npos &&
                         prompts.boxes[0].caption == LoadString(app::IDS_APP_CAPTION) &&
                         prompts.boxes[0].style == (app::wizard::MB_OK | app::wizard::MB_ICONERROR);
              }),
              0);
}

TEST_F(RightsTest, AServiceTableNeedsNoAdministrator) {
    testsupport::WriteFile(table, "[vxserver64]\nstate=running\n");
    chmod(table.c_str(), 0666);
    chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(OpenFrameAsOrdinaryUser([this](CferrovaneDlg& frame) { return !frame.IsEnding() && prompts.boxes.empty(); }),
              0);
}

}  // namespace
}  // namespace wizardtest
