// The window layer under the wizard: the string table, dialog units, controls by id, sent
// and posted messages, timers by id, and the text controls.
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <thread>

#include "app/Strings.h"
#include "app/WizardMessages.h"
#include "app/wizard/CDialog.h"
#include "app/wizard/CLinkCtrl.h"
#include "app/wizard/CStaticEx.h"
#include "app/wizard/CWizardProgressDlg.h"
#include "app/wizard/DialogTemplate.h"
#include "app/wizard/Prompts.h"
#include "app/wizard/WizardResources.h"
#include "tests/wizard/WizardFixture.h"

namespace wizardtest {
namespace {

using app::wizard::CDialog;

// Checks the table's bounds: every id from 129 to 150 loads non-empty text, while the neighbours
// 128 and 151 load empty text, which is how a missing id shows.
TEST(StringTable, HoldsNumbers129To150AndNothingElse) {
    for (int id = 129; id <= 150; ++id) EXPECT_FALSE(app::LoadString(id).empty()) << id;
    EXPECT_TRUE(app::LoadString(128).empty());
    EXPECT_TRUE(app::LoadString(151).empty());
    EXPECT_EQ(app::LoadString(129), L"Tarvolt数据库转换工具");
    EXPECT_EQ(app::LoadString(135), L"转换数据需要停止Tarvolt2018版所有服务，可能会影响带机。\r\n是否确定转换？");
    EXPECT_EQ(app::LoadString(141), L"停止 %s  ... ");
}

// Only the first placeholder is filled: "%%" becomes one "%", a second "%s" stays as written, text
// without a placeholder comes back unchanged, and a value holding "%d" is inserted as it is, not
// expanded.
TEST(StringTable, FormatFillsTheFirstPlaceholder) {
    struct Case {
        std::wstring format, value, expected;
    } texts[] = {
        {L"无法找到数据库文件:\r\n    \"%s\"。", L"C:\\a b\\game15.db", L"无法找到数据库文件:\r\n    \"C:\\a b\\game15.db\"。"},
        {L"停止 %s  ... ", L"主服务", L"停止 主服务  ... "},
        {L"100%% %s %s", L"x", L"100% x %s"},
        {L"no placeholder", L"x", L"no placeholder"},
        {L"%s", L"%d", L"%d"},
    };
    for (const Case& c : texts) EXPECT_EQ(app::FormatString(c.format, c.value), c.expected) << c.format;
    // An integer argument fills a "%d" the same way; in "%d/%d" only the first one takes the 0.
    EXPECT_EQ(app::FormatString(app::LoadString(150), 36), L"处理36条数据");
    EXPECT_EQ(app::FormatString(L"%d/%d", 0), L"0/%d");
}

// The wizard messages are consecutive, and the EchoDialog arithmetic below takes WM_APP as 0x8000:
// WM_WIZARD_LINE_RESULT gives (0x8003 - 0x8000) * 1000 = 3000 plus its wParam.
TEST(MessageNumbers, FollowTheFirstApplicationMessage) {
    EXPECT_EQ(app::WM_WIZARD_LINE_RESULT, 0x8003u);
    EXPECT_EQ(app::WM_WIZARD_SET_SOURCE, 0x8004u);
    EXPECT_EQ(app::WM_WIZARD_GET_SOURCE, 0x8005u);
    EXPECT_EQ(app::WM_WIZARD_FINISHED, 0x8006u);
}

// The filter is read as '|'-separated label and pattern pairs; a trailing "||" ends it, a label
// without a pattern ("b") is dropped, and the empty filter gives no pairs.
TEST(FileFilter, SplitsIntoLabelAndPatternPairs) {
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    EXPECT_EQ(app::wizard::ParseFileFilter(L"老版本数据库|game15.db|所有文件|*.*||"),
              (Pairs{{L"老版本数据库", L"game15.db"}, {L"所有文件", L"*.*"}}));
    EXPECT_EQ(app::wizard::ParseFileFilter(L"a|*.a|b"), (Pairs{{L"a", L"*.a"}}));
    EXPECT_EQ(app::wizard::ParseFileFilter(L""), Pairs{});
}

// A dialog of template 131 that answers messages and counts timer ticks.
class EchoDialog : public CDialog {
public:
    EchoDialog() : CDialog(131) {}
    // Counts calls of WindowProc; handledOn holds the thread of the latest call.
    std::atomic<int> handled{0};
    Qt::HANDLE handledOn = nullptr;
    std::vector<int> ticks;

protected:
    // Encodes all three arguments into the result, so a test can tell which call answered: WM_APP
    // + 7 with wParam 20 and lParam 3 gives 7 * 1000 + 20 + 3 = 7023.
    intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override {
        ++handled;
        handledOn = QThread::currentThreadId();
        return static_cast<intptr_t>(message - app::WM_APP) * 1000 + static_cast<intptr_t>(wParam) + lParam;
    }
    // Only timers set without a procedure of their own reach OnTimer.
    void OnTimer(int id) override { ticks.push_back(id); }
};

class WindowLayerTest : public WizardTest {};

TEST_F(WindowLayerTest, SentMessagesRunOnTheWindowThreadAndPostedOnesWait) {
    EchoDialog dialog;
    EXPECT_EQ(dialog.SendMessage(app::WM_APP + 7, 20, 3), 7023);

    intptr_t fromWorker = 0;
    // The worker's SendMessage waits for the procedure, which runs on the test thread (checked
    // below), so the test must handle events in WaitFor before joining; joining first would block
    // both threads.
    std::thread worker([&] { fromWorker = dialog.SendMessage(app::WM_WIZARD_LINE_RESULT, 5, 0); });
    ASSERT_TRUE(WaitFor([&] { return fromWorker != 0; }, 10000));
    worker.join();
    EXPECT_EQ(fromWorker, 3005);
    EXPECT_EQ(dialog.handledOn, QThread::currentThreadId());

    // PostMessage only queues: the count stays put until processEvents delivers the message, and
    // then it rises by exactly one.
    const int before = dialog.handled;
    dialog.PostMessage(app::WM_WIZARD_FINISHED, 1, 0);
    EXPECT_EQ(dialog.handled, before);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.handled, before + 1);
}

TEST_F(WindowLayerTest, TimersAreIdentifiedByNumber) {
    EchoDialog dialog;
    std::vector<int> procedureTicks;
    // Timer 0 has no procedure and so ticks into OnTimer; timer 1 kills itself on its first tick,
    // so procedureTicks ends up holding a single 1.
    dialog.SetTimer(0, 1);
    dialog.SetTimer(1, 1, [&](int id) {
        procedureTicks.push_back(id);
        dialog.KillTimer(id);  // a procedure may kill its own timer
    });
    ASSERT_TRUE(WaitFor([&] { return dialog.ticks.size() >= 2 && !procedureTicks.empty(); }, 10000));
    EXPECT_EQ(procedureTicks, std::vector<int>{1});
    EXPECT_FALSE(dialog.HasTimer(1));
    // Setting an existing id replaces that timer.
    dialog.SetTimer(0, 1, [&](int id) { procedureTicks.push_back(id); });
    dialog.ticks.clear();
    // procedureTicks already holds the 1, so waiting for three entries means at least two ticks of
    // the new timer 0, none of which reach OnTimer.
    ASSERT_TRUE(WaitFor([&] { return procedureTicks.size() >= 3; }, 10000));
    EXPECT_TRUE(dialog.ticks.empty());
    dialog.KillTimer(0);
    EXPECT_FALSE(dialog.HasTimer(0));
}

TEST_F(WindowLayerTest, ControlsFollowTheTemplateInDialogUnits) {
    EchoDialog dialog;
    const QSize base = app::wizard::DialogBaseUnits(dialog.font());
    ASSERT_GT(base.width(), 0);
    ASSERT_GT(base.height(), 0);
    const auto& tmpl = app::wizard::FindDialogTemplate(131);
    // Dialog units scale x by a quarter and y by an eighth of the base units, rounded to nearest:
    // with base 8 by 16, the template's 321 by 143 gives (321*8+2)/4 = 642 by (143*16+4)/8 = 286.
    EXPECT_EQ(dialog.size(), QSize((321 * base.width() + 2) / 4, (143 * base.height() + 4) / 8));
    for (const auto& control : tmpl.controls) {
        ASSERT_NE(dialog.GetDlgItem(control.id), nullptr) << control.id;
        EXPECT_EQ(dialog.GetDlgItem(control.id)->height(), (control.cy * base.height() + 4) / 8) << control.id;
    }
    // Item<T> returns the control cast to its type; an id absent from the template gives null,
    // while an unknown template number throws std::out_of_range.
    EXPECT_NE(dialog.Item<QProgressBar>(1012), nullptr);
    EXPECT_NE(dialog.Item<QListWidget>(1013), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(4242), nullptr);
    EXPECT_THROW(app::wizard::FindDialogTemplate(4242), std::out_of_range);
}

TEST_F(WindowLayerTest, TextControlsBreakLinesAndSizeThemselves) {
    app::wizard::CStaticEx label;
    label.setFont(app::wizard::TemplateFont("MS Sans Serif", 9));
    label.SetWindowText(app::LoadString(app::IDS_SUCCESS_DESCRIPTION));
    // After SetWindowText the label holds exactly one '\n' and no '\r'.
    EXPECT_EQ(label.text().count(QLatin1Char('\n')), 1);
    EXPECT_FALSE(label.text().contains(QLatin1Char('\r')));
    label.move(7, 9);
    // AutoSize keeps the position and sets the width to the advance of the text with its line
    // break removed, both lines laid end to end.
    label.AutoSize();
    EXPECT_EQ(label.pos(), QPoint(7, 9));
    QFontMetrics metrics(label.font());
    EXPECT_EQ(label.width(), metrics.horizontalAdvance(label.text().remove(QLatin1Char('\n'))));
    // Every glyph of the Chinese texts comes from an installed face.
    const QString all = QString::fromStdWString(app::LoadString(app::IDS_START_TEXT));
    // Fails for each character of the start text the label's font cannot draw, printing its code
    // unit as a number.
    for (QChar c : all) EXPECT_TRUE(metrics.inFontUcs4(c.unicode())) << static_cast<int>(c.unicode());

    app::wizard::CLinkCtrl link;
    int clicks = 0;
    QObject::connect(&link, &app::wizard::CLinkCtrl::clicked, [&] { ++clicks; });
    // Only <a>...</a> becomes a link, with href "#"; any other markup, such as "&" and "<b>", is
    // escaped so it shows literally.
    link.SetWindowText(L"<a>查看转换日志</a> & <b>");
    EXPECT_TRUE(link.text().contains(QStringLiteral("<a href=\"#\">查看转换日志</a>"))) << link.text().toStdString();
    EXPECT_TRUE(link.text().contains(QStringLiteral("&amp; &lt;b&gt;")));
    // Emitting linkActivated directly drives the click path without a mouse; the control turns it
    // into exactly one clicked signal.
    emit link.linkActivated(QStringLiteral("#"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowLayerTest, ResourcesHoldTheIconAndTheBanner) {
    EXPECT_FALSE(app::wizard::LoadAppIcon().isNull());
    const QPixmap banner = app::wizard::LoadBanner();
    EXPECT_EQ(banner.size(), QSize(164, 290));
}

TEST_F(WindowLayerTest, ProgressViewKeepsItsPositionInsideTheRange) {
    app::wizard::CWizardProgressDlg page(nullptr, nullptr);
    page.SetProgressRange(0, 10000);
    EXPECT_EQ(page.ProgressPosition(), 0);
    page.SetProgressPosition(page.ProgressPosition() + 50);
    EXPECT_EQ(page.ProgressPosition(), 50);
    // A position above the range is clamped: 12000 with range 0 to 10000 reads back as 10000, and
    // the upper bound is unchanged.
    page.SetProgressPosition(12000);
    EXPECT_EQ(page.ProgressPosition(), 10000);
    EXPECT_EQ(page.ProgressUpper(), 10000);

    EXPECT_EQ(page.AddLine(L"a"), 0);
    EXPECT_EQ(page.AddLine(L"b"), 1);
    page.SendMessage(app::WM_WIZARD_LINE_RESULT, 0, reinterpret_cast<intptr_t>(L"成功"));
    EXPECT_EQ(page.LineText(0), L"a  成功");
    EXPECT_EQ(page.LineText(1), L"b");
    EXPECT_EQ(page.InsertLine(-1, L"c"), 2);
    page.DeleteLine(1);
    EXPECT_EQ(page.LineCount(), 2);
    EXPECT_EQ(page.LineText(1), L"c");
}

}  // namespace
}  // namespace wizardtest
