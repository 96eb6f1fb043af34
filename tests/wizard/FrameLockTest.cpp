// The wizard takes the installation's lock on Next, before its confirmation: another run
// holding it is named in a message box and the wizard stays on its start page.
#include <QPushButton>
#include <unistd.h>

#include "app/Strings.h"
#include "app/wizard/CferrovaneDlg.h"
#include "platform/InstallationLock.h"
#include "platform/Profile.h"
#include "tests/wizard/WizardFixture.h"
#include "tools/sample/SampleInstallation.h"

namespace wizardtest {
namespace {

using app::wizard::CferrovaneDlg;
using platform::InstallationLock;

class FrameLock : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        sample = sample::WriteSampleInstallation(dir / "sample", 1, false);
        table = sample.serviceTable;
        SetArguments({L"-source=" + text::PathToWide(sample.oldDb), sample::DriveOption(sample)});
    }
    std::unique_ptr<CferrovaneDlg> OpenFrame() {
        auto frame = std::make_unique<CferrovaneDlg>();
        frame->Create();
        frame->show();
        return frame;
    }
    QPushButton* Next(const CferrovaneDlg& frame) { return frame.Item<QPushButton>(1000); }
    bool IsLockedByOther() const {
        return InstallationLock::TryAcquire(sample.configFolder, InstallationLock::Mode::Exclusive).GetStatus() ==
               InstallationLock::Status::Busy;
    }

    sample::SampleInstallation sample;
};

TEST_F(FrameLock, AnotherRunHoldingTheInstallationIsNamedBeforeTheConfirmation) {
    auto frame = OpenFrame();
    InstallationLock other = InstallationLock::TryAcquire(sample.configFolder, InstallationLock::Mode::Exclusive);
    ASSERT_TRUE(other.Held()) << other.Error();

    Next(*frame)->click();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, L"另一个转换程序正在使用此Tarvolt2018版安装：\r\n    " +
                                         text::PathToWide(sample.configFolder) + L"\r\n（进程 " +
                                         std::to_wstring(getpid()) + L"）\r\n请等它结束后再试。本次运行未做任何改动。");
    EXPECT_EQ(prompts.boxes[0].style, app::wizard::MB_OK | app::wizard::MB_ICONWARNING);
    EXPECT_EQ(frame->PageId(), CferrovaneDlg::kStartPage);
    EXPECT_EQ(platform::GetProfileString(table, L"vxserver64", L"state", L""), L"running");

    // Once the other run is gone, Next goes on to the confirmation.
    other.Release();
    prompts.boxAnswers.push_back(app::wizard::IDCANCEL);
    Next(*frame)->click();
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].text, app::LoadString(app::IDS_CONFIRM_CONVERT));
    // Cancelled: back on the start page, the wizard holds nothing.
    EXPECT_EQ(frame->PageId(), CferrovaneDlg::kStartPage);
    EXPECT_FALSE(IsLockedByOther());
}

TEST_F(FrameLock, TheLockIsHeldFromTheConfirmationUntilTheWizardCloses) {
    auto frame = OpenFrame();
    prompts.boxAnswers.push_back(app::wizard::IDOK);
    Next(*frame)->click();
    ASSERT_EQ(frame->PageId(), CferrovaneDlg::kProgressPage);
    EXPECT_TRUE(IsLockedByOther());
    ASSERT_TRUE(WaitFor([&] { return frame->PageId() == CferrovaneDlg::kLastPage; }));
    EXPECT_FALSE(frame->Failed());
    // The services start again when the frame goes; only then another run may begin.
    EXPECT_TRUE(IsLockedByOther());
    frame.reset();
    EXPECT_FALSE(IsLockedByOther());
    EXPECT_EQ(platform::GetProfileString(table, L"vxserver64", L"state", L""), L"running");
}

}  // namespace
}  // namespace wizardtest
