// The wizard walked through its real windows: installation check, Next with its
// confirmation, the run, the last page, and leaving.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "app/Strings.h"
#include "app/WizardMessages.h"
#include "app/wizard/CLinkCtrl.h"
#include "app/wizard/CStaticEx.h"
#include "app/wizard/CWizardProgressDlg.h"
#include "app/wizard/CWizardStartDlg.h"
#include "app/wizard/CferrovaneDlg.h"
#include "app/wizard/WizardApp.h"
#include "log/Log.h"
#include "platform/Profile.h"
#include "sqlite/CppSQLite3DB.h"
#include "tests/wizard/WizardFixture.h"
#include "text/Encoding.h"
#include "text/PathText.h"
#include "tools/sample/SampleInstallation.h"

namespace wizardtest {
namespace {

using app::LoadString;
using app::wizard::CferrovaneDlg;
using app::wizard::IDCANCEL;
using app::wizard::IDOK;

// Control ids that Button, GetDlgItem and Item look controls up by; every check below depends on
// them matching the ids the frame and its pages give their controls.
constexpr int kNext = 1000, kCancel = 2, kTitle = 1007, kDescription = 1008, kLink = 1015, kEdit = 1009;
// The exact text of the not-installed error box; it is compared character for character, including
// the \r\n line break.
const std::wstring kNotInstalled = L"未检测到Tarvolt2018版服务，无法继续转换数据。\r\n点击[确定]退出。";

// Shorthand for the frame's push buttons; the tests only use it with kNext and kCancel.
QPushButton* Button(const CferrovaneDlg& frame, int id) { return frame.Item<QPushButton>(id); }

class FrameTest : public WizardTest {
protected:
    // Replaces the whole service table file with the given INI-style sections; an empty string
    // leaves a table with no services at all.
    void WriteServices(const std::string& sections) { testsupport::WriteFile(table, sections); }

    // A sample installation whose service table the wizard uses; `gamemgrExtra` goes into
    // the vxgamemgr64 section.
    void UseSample(const std::string& gamemgrExtra = "") {
        // Switching table to the sample's own service table means ServiceState and the wizard read
        // and write the same file.
        sample = sample::WriteSampleInstallation(dir / "sample", 1);
        table = sample.serviceTable;
        // The sample holds one image whose name is invalid on purpose; a clean run needs it gone.
        std::filesystem::remove_all(sample.driveRoot / "kimage" / "win10.1");
        // The image is removed both from the drive folder and as its tImageMgr row, so that the
        // old database and the drive agree.
        sqlite::CppSQLite3DB db;
        db.open(sample.oldDb.c_str());
        db.exec("DELETE FROM tImageMgr WHERE name = 'win10.1'");
        // The failure test passes "5" here, which makes stopping vxgamemgr64 fail and halts the
        // run; with no argument the section is left as written.
        if (!gamemgrExtra.empty())
            platform::WriteProfileString(table, L"vxgamemgr64", L"stoperror", text::Utf8ToWide(gamemgrExtra));
    }

    // Reads a section's state key; it returns an empty string when the section or the key is
    // absent.
    std::wstring ServiceState(const wchar_t* name) {
        return platform::GetProfileString(table, name, L"state", L"");
    }

    // Creates the frame as the modal start-up would, without entering its loop.
    std::unique_ptr<CferrovaneDlg> OpenFrame() {
        auto frame = std::make_unique<CferrovaneDlg>();
        // Create runs the installation check, so the service table has to be written before this
        // call; show comes after, as at start-up.
        frame->Create();
        frame->show();
        return frame;
    }

    // Clicks Next with the confirmation answered OK and waits for the last page.
    void RunToLastPage(CferrovaneDlg& frame) {
        // The answer is queued before the click because the confirmation box is asked and answered
        // inside the click itself.
        prompts.boxAnswers.push_back(IDOK);
        Button(frame, kNext)->click();
        // The page switch happens within the click; the conversion itself goes on afterwards,
        // which is why the wait follows.
        ASSERT_EQ(frame.PageId(), CferrovaneDlg::kProgressPage);
        // The wait ends at the last page or when Next is enabled again, which is how a halted run
        // shows itself; callers check afterwards which of the two happened.
        ASSERT_TRUE(WaitFor([&] {
            return frame.PageId() == CferrovaneDlg::kLastPage || Button(frame, kNext)->isEnabled();
        }));
    }

    sample::SampleInstallation sample;
};

TEST_F(FrameTest, InstallationCheckOpensTheWizardOnlyWithAMainService) {
    // Only a vxserver64 or vxserver section opens the wizard, whatever its state; a table holding
    // only vxgamemgr64, or no section at all, ends it with the error box.
    struct Case {
        std::string services;
        bool opens;
    } cases[] = {
        {"[vxserver64]\nstate=running\n", true},
        {"[vxserver]\nstate=stopped\n", true},
        {"[vxgamemgr64]\nstate=running\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        WriteServices(c.services);
        // The boxes are cleared for each case, so the count checks only the box of this case; each
        // frame is a fresh object on the stack.
        prompts.boxes.clear();
        CferrovaneDlg frame;
        frame.Create();
        // IsEnding false right after Create means the check passed and the wizard stays open.
        EXPECT_EQ(!frame.IsEnding(), c.opens) << c.services;
        if (c.opens) {
            EXPECT_TRUE(prompts.boxes.empty()) << c.services;
        } else {
            ASSERT_EQ(prompts.boxes.size(), 1u) << c.services;
            EXPECT_EQ(prompts.boxes[0].text, kNotInstalled);
            EXPECT_EQ(prompts.boxes[0].caption, LoadString(app::IDS_APP_CAPTION));
            EXPECT_EQ(prompts.boxes[0].style, app::wizard::MB_OK | app::wizard::MB_ICONERROR);
        }
    }
}

TEST_F(FrameTest, StartUpWithoutInstallationShowsOnlyTheErrorBox) {
    // With the table gone, start-up stops at the check before any page opens, yet RunWizardApp
    // still returns 0 and shows only the error box.
    std::filesystem::remove(table);  // the service manager cannot even be opened
    char program[] = "ferrovane";
    std::string option = "-services=" + table.string();
    // argv ends in a null pointer as main's does; argc 2 counts only the program name and the
    // option.
    char* argv[] = {program, option.data(), nullptr};
    EXPECT_EQ(app::wizard::RunWizardApp(2, argv), 0);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, kNotInstalled);
    app::SetupRunLog(dir / "ferrovane");  // the start-up shut the log down
}

// Arguments the wizard does not know (an installer's switches, Qt's options when Qt left
// them) do not stop it: it starts, and its log names each one it ignored.
TEST_F(FrameTest, StartUpIgnoresAndLogsUnknownArguments) {
    std::filesystem::remove(table);
    char program[] = "ferrovane", bogus[] = "-bogus", installer[] = "/S";
    std::string option = "-services=" + table.string();
    // The unknown arguments sit before and after the known option, so they have to be skipped in
    // either position; argc is 4.
    char* argv[] = {program, bogus, option.data(), installer, nullptr};
    EXPECT_EQ(app::wizard::RunWizardApp(4, argv), 0);
    ASSERT_EQ(prompts.boxes.size(), 1u) << "the wizard started and checked the installation";
    EXPECT_EQ(prompts.boxes[0].text, kNotInstalled);
    // The log is read back from the file that app::LogFilePath names, after start-up closed it.
    const std::string log = testsupport::ReadFile(text::WideToPath(app::LogFilePath()));
    EXPECT_NE(log.find("[info] ignored command-line argument '-bogus'."), std::string::npos) << log;
    EXPECT_NE(log.find("[info] ignored command-line argument '/S'."), std::string::npos) << log;
    EXPECT_EQ(log.find("-services="), std::string::npos) << "a known option is not reported";
    app::SetupRunLog(dir / "ferrovane");  // the start-up shut the log down
}

TEST_F(FrameTest, StartPageShowsTheHeaderAndLaysOutTheFrame) {
    WriteServices("[vxserver64]\nstate=running\n");
    auto frame = OpenFrame();
    EXPECT_EQ(frame->GetWindowText(), LoadString(app::IDS_APP_CAPTION));
    EXPECT_EQ(frame->GetDlgItemText(1004), LoadString(app::IDS_MAKER_LABEL));
    EXPECT_EQ(frame->GetDlgItemText(kTitle), LoadString(app::IDS_START_TITLE));
    EXPECT_EQ(frame->GetDlgItemText(kDescription), LoadString(app::IDS_START_DESCRIPTION));
    EXPECT_TRUE(frame->GetDlgItem(kTitle)->font().bold());
    EXPECT_FALSE(frame->GetDlgItem(kLink)->isVisible());

    // R is the frame's width; every horizontal edge below is counted back from it.
    const int R = frame->rect().width();
    QWidget* cancel = frame->GetDlgItem(kCancel);
    QWidget* next = frame->GetDlgItem(kNext);
    // Cancel ends 25 pixels from the right edge, and Next sits 5 pixels to its left on the same
    // row.
    EXPECT_EQ(cancel->x() + cancel->width(), R - 25);
    EXPECT_EQ(next->x() + next->width(), cancel->x() - 5);
    EXPECT_EQ(next->y(), cancel->y());
    auto* title = frame->Item<app::wizard::CStaticEx>(kTitle);
    // The title label is one and a half times as wide as its text extent: a 120-pixel extent gives
    // a label 180 pixels wide at x 10, y 0.
    EXPECT_EQ(title->geometry(), QRect(10, 0, title->TextExtent().width() * 3 / 2, title->TextExtent().height()));
    QWidget* page = frame->Page();
    QWidget* upper = frame->GetDlgItem(1005);
    // The page is inset 20 pixels on both sides and fills the space between control 1005 and
    // control 1004, with one pixel left above and below.
    EXPECT_EQ(page->geometry().left(), 20);
    EXPECT_EQ(page->x() + page->width(), R - 20);
    EXPECT_EQ(page->y(), upper->y() + upper->height() + 1);
    EXPECT_EQ(page->y() + page->height(), frame->GetDlgItem(1004)->y() - 1);
}

TEST_F(FrameTest, SourceFromCommandLineRunsToTheSuccessPage) {
    UseSample();
    // -source= gives the path the start page shows and logs; DriveOption points the run at the
    // sample's drive.
    SetArguments({L"-source=" + text::PathToWide(sample.oldDb), sample::DriveOption(sample)});
    auto frame = OpenFrame();
    EXPECT_EQ(frame->Page()->GetDlgItemText(kEdit), text::PathToWide(sample.oldDb));
    EXPECT_NE(LogText().find("parent process (such as a installer), set a source db file: '" +
                             sample.oldDb.string() + "'."),
              std::string::npos);

    RunToLastPage(*frame);
    // Only one box appears in a successful run: the OK/Cancel confirmation.
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, LoadString(app::IDS_CONFIRM_CONVERT));
    EXPECT_EQ(prompts.boxes[0].caption, LoadString(app::IDS_APP_CAPTION));
    EXPECT_EQ(prompts.boxes[0].style, app::wizard::MB_OKCANCEL | app::wizard::MB_ICONINFORMATION);

    ASSERT_EQ(frame->PageId(), CferrovaneDlg::kLastPage);
    EXPECT_FALSE(frame->Failed());
    EXPECT_EQ(frame->GetDlgItemText(kTitle), LoadString(app::IDS_SUCCESS_TITLE));
    EXPECT_EQ(frame->GetDlgItemText(kDescription), L"数据库已成功从老版本Tarvolt转换至2018版本。\n点击 [完成] 启动Tarvolt服务并退出该工具。");
    QWidget* title = frame->GetDlgItem(kTitle);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 15);
    // Red is used for the failure title, so on success the title's colour has to differ from it.
    EXPECT_NE(title->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(frame->GetDlgItem(kLink)->isVisible());
    EXPECT_FALSE(Button(*frame, kNext)->isVisible());
    EXPECT_TRUE(Button(*frame, kCancel)->isEnabled());
    EXPECT_EQ(Button(*frame, kCancel)->text(), QStringLiteral("完成"));
    // The banner is 164 by 290 pixels, control 1005 begins right under it at y 290, and the title
    // moves at least 20 pixels to the right of it.
    ASSERT_NE(frame->Banner(), nullptr);
    EXPECT_EQ(frame->Banner()->geometry(), QRect(0, 0, 164, 290));
    EXPECT_EQ(frame->GetDlgItem(1005)->y(), 290);
    EXPECT_GE(frame->GetDlgItem(kTitle)->x(), 164 + 20);

    // The run log is closed: later messages go nowhere. The link opens it.
    logging::error("written after the run log was closed");
    // The run's own lines are in the file, but the error logged after it was closed is not.
    EXPECT_NE(LogText().find("convert images: 3 images succeed."), std::string::npos);
    EXPECT_EQ(LogText().find("written after the run log was closed"), std::string::npos);
    const std::wstring logPath = app::LogFilePath();
    // linkActivated is emitted directly; whatever the link text is, the URL handed over is the log
    // file as a local-file URL.
    emit frame->Item<app::wizard::CLinkCtrl>(kLink)->linkActivated(QStringLiteral("#"));
    ASSERT_EQ(urls.urls.size(), 1u);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdWString(logPath)));

    // Finish closes without asking; the services run again once the frame is gone.
    EXPECT_EQ(ServiceState(L"vxserver64"), L"stopped");
    Button(*frame, kCancel)->click();
    // Finish ends the wizard without asking, so the box count stays at the single confirmation.
    EXPECT_TRUE(frame->IsEnding());
    EXPECT_EQ(prompts.boxes.size(), 1u);
    frame.reset();
    for (const wchar_t* name : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"})
        EXPECT_EQ(ServiceState(name), L"running") << name;
}

TEST_F(FrameTest, ProgressPageShowsTheRunWhileItGoes) {
    UseSample();
    SetArguments({L"-source=" + text::PathToWide(sample.oldDb), sample::DriveOption(sample)});
    auto frame = OpenFrame();
    prompts.boxAnswers.push_back(IDOK);
    Button(*frame, kNext)->click();
    // dynamic_cast yields null unless the current page really is the progress page.
    auto* page = dynamic_cast<app::wizard::CWizardProgressDlg*>(frame->Page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Run().Source(), text::PathToWide(sample.oldDb));
    EXPECT_EQ(frame->GetDlgItemText(kTitle), LoadString(app::IDS_PROGRESS_TITLE));
    EXPECT_EQ(frame->GetDlgItemText(kDescription), LoadString(app::IDS_PROGRESS_DESCRIPTION));
    // Both buttons stay disabled while the run goes on.
    EXPECT_FALSE(Button(*frame, kNext)->isEnabled());
    EXPECT_FALSE(Button(*frame, kCancel)->isEnabled());
    // The bar counts in 10000 steps; it starts at 0, and a finished run leaves it at 9500, as
    // checked at the end.
    EXPECT_EQ(page->ProgressBar()->maximum(), 10000);
    EXPECT_EQ(page->ProgressBar()->value(), 0);

    // Page layout: the bar 20 pixels below the top across the width, the list below it.
    QRect bar = page->ProgressBar()->geometry(), list = page->List()->geometry();
    EXPECT_EQ(bar.x(), 0);
    EXPECT_EQ(bar.y(), 20);
    EXPECT_EQ(bar.width(), page->width());
    // The list starts 20 pixels below the bar and ends 20 pixels above the page's bottom edge.
    EXPECT_EQ(list.y(), bar.y() + bar.height() + 20);
    EXPECT_EQ(list.y() + list.height(), page->height() - 20);

    ASSERT_TRUE(WaitFor([&] { return frame->PageId() == CferrovaneDlg::kLastPage; }));
    EXPECT_FALSE(frame->Failed());
    // At least the three stop lines and the closing summary line.
    ASSERT_GE(page->LineCount(), 4);
    // Each of the first three lines reports stopping a service and ends with two spaces and 成功.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(page->LineText(i).starts_with(L"停止 ") && page->LineText(i).ends_with(L"  成功")) << page->LineText(i);
    EXPECT_TRUE(page->LineText(page->LineCount() - 1).starts_with(L"成功转换")) << page->LineText(page->LineCount() - 1);
    EXPECT_EQ(page->ProgressBar()->value(), 9500);
}

TEST_F(FrameTest, FailedStopHaltsAndNextLeadsToTheFailurePage) {
    // "5" as stoperror for vxgamemgr64 makes its stop fail, so the run halts instead of reaching
    // the last page.
    UseSample("5");
    SetArguments({L"-source=" + text::PathToWide(sample.oldDb), sample::DriveOption(sample)});
    auto frame = OpenFrame();
    RunToLastPage(*frame);
    auto* page = dynamic_cast<app::wizard::CWizardProgressDlg*>(frame->Page());
    ASSERT_NE(page, nullptr);
    // RunToLastPage returned because Next was enabled again, not because the last page came.
    ASSERT_EQ(frame->PageId(), CferrovaneDlg::kProgressPage);
    EXPECT_TRUE(Button(*frame, kNext)->isEnabled());
    EXPECT_EQ(page->LineText(page->LineCount() - 1), L"转换遇到问题，点击[下一步]继续。");
    bool failedLine = false;
    // |= keeps the flag true once any line ends with the failure marker.
    for (int i = 0; i < page->LineCount(); ++i) failedLine |= page->LineText(i).ends_with(L"  失败");
    EXPECT_TRUE(failedLine);

    // Next on a halted run leads to the last page in its failure form.
    Button(*frame, kNext)->click();
    ASSERT_TRUE(WaitFor([&] { return frame->PageId() == CferrovaneDlg::kLastPage; }));
    EXPECT_TRUE(frame->Failed());
    EXPECT_EQ(frame->GetDlgItemText(kTitle), LoadString(app::IDS_FAILURE_TITLE));
    EXPECT_EQ(frame->GetDlgItemText(kDescription), L"数据转换过程中遇到问题。\n点击 [完成] 退出该工具。");
    // Only the failure title is drawn in pure red.
    EXPECT_EQ(frame->GetDlgItem(kTitle)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(frame->GetDlgItem(kLink)->isVisible());
    EXPECT_EQ(prompts.boxes.size(), 1u);  // only the confirmation
}

TEST_F(FrameTest, NextWithEmptyPathOpensTheFileDialogAndCancellingStays) {
    UseSample();
    // No -source option, so the edit is empty and Next has to ask for a file first.
    SetArguments({sample::DriveOption(sample)});
    auto frame = OpenFrame();
    // std::nullopt answers the file dialog as cancelled.
    prompts.fileAnswers = {std::nullopt};
    Button(*frame, kNext)->click();
    EXPECT_EQ(frame->PageId(), CferrovaneDlg::kStartPage);
    EXPECT_TRUE(prompts.boxes.empty());
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    const auto& request = prompts.fileRequests[0];
    // The dialog is offered game15.db as its file name, db as its extension, and two filters: the
    // old database and all files.
    EXPECT_EQ(request.fileName, L"game15.db");
    EXPECT_EQ(request.defaultExtension, L"db");
    using Filter = std::vector<std::pair<std::wstring, std::wstring>>;
    EXPECT_EQ(request.filter, (Filter{{L"老版本数据库", L"game15.db"}, {L"所有文件", L"*.*"}}));

    // Picking a file goes on to the confirmation in the same click; its Cancel stays too.
    prompts.fileAnswers = {text::PathToWide(sample.oldDb)};
    prompts.boxAnswers = {IDCANCEL};
    Button(*frame, kNext)->click();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, LoadString(app::IDS_CONFIRM_CONVERT));
    EXPECT_EQ(frame->PageId(), CferrovaneDlg::kStartPage);
    EXPECT_EQ(frame->Page()->GetDlgItemText(kEdit), text::PathToWide(sample.oldDb));
    // A path picked in the dialog is logged with its own wording, unlike one from -source=.
    EXPECT_NE(LogText().find("user choose a source db file: '" + sample.oldDb.string() + "'."), std::string::npos);
}

TEST_F(FrameTest, LeavingAsksUnlessOnTheLastPage) {
    UseSample();
    SetArguments({L"-source=" + text::PathToWide(sample.oldDb), sample::DriveOption(sample)});
    // Slow ticks, so that the run is still going when the window is closed.
    app::wizard::CWizardProgressDlg::SetRunSetup([](app::progress::ConversionRun& run) { run.SetTickMs(200); });
    // The 200 ms ticks set above apply to each run the progress page starts from now on.
    auto frame = OpenFrame();

    // On the start page: the Cancel button asks; Cancel on the question stays.
    prompts.boxAnswers = {IDCANCEL};
    // The start page's Cancel button asks before leaving; IDCANCEL on that question keeps the
    // wizard open.
    Button(*frame, kCancel)->click();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, LoadString(app::IDS_CONFIRM_EXIT));
    EXPECT_EQ(prompts.boxes[0].style, app::wizard::MB_OKCANCEL | app::wizard::MB_ICONQUESTION);
    EXPECT_FALSE(frame->IsEnding());

    // During the run the Cancel button is disabled, but closing the window asks.
    prompts.boxAnswers = {IDOK, IDCANCEL, IDOK};
    // The three queued answers go in order: OK to the confirmation, Cancel to the first close
    // question, OK to the second.
    Button(*frame, kNext)->click();
    ASSERT_EQ(frame->PageId(), CferrovaneDlg::kProgressPage);
    // Closing the window asks even while the Cancel button is disabled; the queued IDCANCEL keeps
    // the wizard open.
    frame->close();
    ASSERT_EQ(prompts.boxes.size(), 3u);
    EXPECT_EQ(prompts.boxes[2].text, LoadString(app::IDS_CONFIRM_EXIT));
    EXPECT_FALSE(frame->IsEnding());
    // Waits for a first list line, so the second close happens with the run under way.
    ASSERT_TRUE(WaitFor([&] { return frame->Page()->findChild<QListWidget*>()->count() > 0; }));
    frame->close();
    ASSERT_EQ(prompts.boxes.size(), 4u);
    // OK on the second close question ends the wizard, four boxes in all.
    EXPECT_TRUE(frame->IsEnding());
    // Destroying the frame waits for the jobs still running and restarts what they stopped.
    frame.reset();
    for (const wchar_t* name : {L"vxserver64", L"vxgamemgr64", L"vxdiskless64"})
        EXPECT_EQ(ServiceState(name), L"running") << name;
}

TEST_F(FrameTest, SecondFinishedReportIsIgnored) {
    WriteServices("[vxserver64]\nstate=running\n");
    auto frame = OpenFrame();
    // The first report carries 0 and the second 1; the frame stays in its failure form, so only
    // the first report counts.
    frame->SendMessage(app::WM_WIZARD_FINISHED, 0, 0);
    frame->SendMessage(app::WM_WIZARD_FINISHED, 1, 0);
    EXPECT_TRUE(frame->Failed());
    EXPECT_EQ(frame->GetDlgItemText(kTitle), LoadString(app::IDS_FAILURE_TITLE));
    // Exactly one label named id65535 exists after both reports, so the second one added nothing.
    EXPECT_EQ(frame->findChildren<QLabel*>(QStringLiteral("id65535")).size(), 1);
}

}  // namespace
}  // namespace wizardtest
