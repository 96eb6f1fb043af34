// Renders each wizard page into a PNG file: into $FERROVANE_RENDER_DIR when set (the
// pictures of docs/, made by tools/render-pages.sh), else into a temporary folder.
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <cstdlib>

#include "app/wizard/CWizardProgressDlg.h"
#include "app/wizard/CferrovaneDlg.h"
#include "platform/Profile.h"
#include "sqlite/CppSQLite3DB.h"
#include "tests/wizard/WizardFixture.h"
#include "tools/sample/SampleInstallation.h"

namespace wizardtest {
namespace {

using app::wizard::CferrovaneDlg;

// Both tests write into out, so all their pictures land in the same folder.
class RenderPages : public WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        const char* target = std::getenv("FERROVANE_RENDER_DIR");
        // An unset or empty variable falls back to a folder inside the test's directory;
        // create_directories makes either one exist.
        out = target && *target ? std::filesystem::path(target) : dir / "pages";
        std::filesystem::create_directories(out);
        installation = sample::WriteSampleInstallation(dir / "netbar", 1);
        // As in FrameTest, the image is dropped on disk and from tImageMgr, so the rendered run
        // succeeds.
        std::filesystem::remove_all(installation.driveRoot / "kimage" / "win10.1");
        sqlite::CppSQLite3DB db;
        db.open(installation.oldDb.c_str());
        db.exec("DELETE FROM tImageMgr WHERE name = 'win10.1'");
        table = installation.serviceTable;
        SetArguments({L"-source=" + text::PathToWide(installation.oldDb), sample::DriveOption(installation)});
    }

    void Save(QWidget& window, const std::string& name) {
        // grab renders the window at its current size; the size check catches a picture that came
        // out at another size.
        const QImage image = window.grab().toImage();
        const std::filesystem::path file = out / (name + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
        EXPECT_EQ(image.size(), window.size()) << name;
    }

    std::filesystem::path out;
    sample::SampleInstallation installation;
};

TEST_F(RenderPages, StartProgressAndSuccess) {
    CferrovaneDlg frame;
    frame.Create();
    frame.show();
    Save(frame, "wizard-start");

    prompts.boxAnswers = {app::wizard::IDOK};
    frame.Item<QPushButton>(1000)->click();
    auto* list = frame.Page()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    // Waits for nine list lines, so the progress picture shows a run under way rather than an
    // empty list.
    ASSERT_TRUE(WaitFor([&] { return list->count() >= 9; }));
    Save(frame, "wizard-progress");

    ASSERT_TRUE(WaitFor([&] { return frame.PageId() == CferrovaneDlg::kLastPage; }));
    EXPECT_FALSE(frame.Failed());
    Save(frame, "wizard-success");
}

TEST_F(RenderPages, Failure) {
    // A stoperror of 5 makes stopping vxgamemgr64 fail, so the run halts.
    platform::WriteProfileString(table, L"vxgamemgr64", L"stoperror", L"5");
    CferrovaneDlg frame;
    frame.Create();
    frame.show();
    prompts.boxAnswers = {app::wizard::IDOK};
    frame.Item<QPushButton>(1000)->click();
    // An enabled Next marks the halted run; its picture is taken before Next moves on to the
    // failure page.
    ASSERT_TRUE(WaitFor([&] { return frame.Item<QPushButton>(1000)->isEnabled(); }));
    Save(frame, "wizard-halted");
    frame.Item<QPushButton>(1000)->click();
    ASSERT_TRUE(WaitFor([&] { return frame.PageId() == CferrovaneDlg::kLastPage; }));
    EXPECT_TRUE(frame.Failed());
    Save(frame, "wizard-failure");
}

}  // namespace
}  // namespace wizardtest
