// The start page on its own: the path from "-source=", the answer to WM_WIZARD_GET_SOURCE,
// the warning for a missing file, and its layout.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/Strings.h"
#include "app/WizardMessages.h"
#include "app/wizard/CStaticEx.h"
#include "app/wizard/CWizardStartDlg.h"
#include "tests/wizard/WizardFixture.h"
#include "text/Encoding.h"

namespace wizardtest {
namespace {

using app::wizard::CWizardStartDlg;
// Id of the start page's read-only path edit.
constexpr int kEdit = 1009;

class StartPageTest : public WizardTest {
protected:
    std::unique_ptr<CWizardStartDlg> OpenPage() {
        // The page is created with no parent frame, so it is tested on its own.
        auto page = std::make_unique<CWizardStartDlg>(nullptr);
        page->Create();
        return page;
    }
    static intptr_t GetSource(CWizardStartDlg& page, std::wstring& path, size_t capacity = app::kSourceBufferChars) {
        // The buffer is pre-filled with '#'; it is read as a null-terminated string only when the
        // reply is positive, and a reply of 0 gives an empty path.
        std::vector<wchar_t> buffer(capacity, L'#');
        // The capacity goes in wParam and the buffer's address in lParam; the reply is the number
        // of characters copied.
        intptr_t copied = page.SendMessage(app::WM_WIZARD_GET_SOURCE, capacity, reinterpret_cast<intptr_t>(buffer.data()));
        path = copied > 0 ? std::wstring(buffer.data()) : std::wstring();
        return copied;
    }
};

TEST_F(StartPageTest, SourceOptionFillsTheEditAndIsLogged) {
    struct Case {
        std::vector<std::wstring> args;
        std::wstring edit;
        bool logged;
    } cases[] = {
        {{L"-source=/data/old/game15.db"}, L"/data/old/game15.db", true},
        {{L"  -SOURCE=/data/网吧/game15.db  "}, L"/data/网吧/game15.db", true},
        {{L"-source="}, L"", true},
        {{L"-source"}, L"", false},
        {{}, L"", false},
    };
    for (const Case& c : cases) {
        // The log is reopened for each case, so LogText holds only this case's lines and an
        // earlier case's line cannot satisfy the check.
        app::ShutdownRunLog();
        app::SetupRunLog(dir / "ferrovane");
        SetArguments(c.args);
        auto page = OpenPage();
        std::wstring arg = c.args.empty() ? L"(none)" : c.args[0];
        EXPECT_EQ(page->GetDlgItemText(kEdit), c.edit) << arg;
        const std::string line = "parent process (such as a installer), set a source db file: '" +
                                 text::WideToUtf8(c.edit) + "'.";
        EXPECT_EQ(LogText().find(line) != std::string::npos, c.logged) << arg;
        EXPECT_EQ(page->GetDlgItemText(1011), app::LoadString(app::IDS_START_TEXT));
        EXPECT_TRUE(page->Item<QLineEdit>(kEdit)->isReadOnly());
    }
}

TEST_F(StartPageTest, ExistingPathIsHandedOverAndCutTo519Characters) {
    // Existing file and folder, then a folder whose path is longer than the buffer.
    testsupport::WriteFile(dir / "old" / "game15.db", "x");
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 600) deep /= "folder-of-a-long-path";
    std::filesystem::create_directories(deep);
    for (const std::filesystem::path& path : {dir / "old" / "game15.db", dir / "old", deep}) {
        SetArguments({L"-source=" + text::PathToWide(path)});
        auto page = OpenPage();
        std::wstring handed;
        const std::wstring full = text::PathToWide(path);
        // The shorter of the full path and 519 characters: the file and the short folder come back
        // whole, the deep folder cut to 519.
        const size_t expected = std::min<size_t>(full.size(), 519);
        EXPECT_EQ(GetSource(*page, handed), static_cast<intptr_t>(expected)) << path;
        EXPECT_EQ(handed, full.substr(0, expected)) << path;
        // Existing files and folders alike pass without a warning box or a file dialog.
        EXPECT_TRUE(prompts.boxes.empty() && prompts.fileRequests.empty()) << path;
    }
}

TEST_F(StartPageTest, MissingPathWarnsThenOffersTheFileDialog) {
    const std::wstring missing = text::PathToWide(dir / "nowhere" / "game15.db");
    const std::wstring picked = text::PathToWide(dir / "picked.db");
    SetArguments({L"-source=" + missing});
    auto page = OpenPage();

    prompts.fileAnswers = {std::nullopt, picked};
    std::wstring handed;
    // The missing file gives the warning box, then the dialog; its cancel makes the reply 0 and
    // leaves the missing path in the edit.
    EXPECT_EQ(GetSource(*page, handed), 0);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text,
              L"无法找到数据库文件:\r\n    \"" + missing + L"\"。\r\n请选择老版本Tarvolt数据库 game15.db 的位置。");
    EXPECT_EQ(prompts.boxes[0].caption, app::LoadString(app::IDS_APP_CAPTION));
    EXPECT_EQ(prompts.boxes[0].style, app::wizard::MB_OK | app::wizard::MB_ICONWARNING);
    EXPECT_EQ(prompts.fileRequests.size(), 1u);
    EXPECT_EQ(page->GetDlgItemText(kEdit), missing);

    // A file picked in the dialog is handed over as it is, without a second check.
    EXPECT_EQ(GetSource(*page, handed), static_cast<intptr_t>(picked.size()));
    EXPECT_EQ(handed, picked);
    EXPECT_EQ(page->GetDlgItemText(kEdit), picked);
}

TEST_F(StartPageTest, BrowseReplacesThePathOnlyWhenAFileIsPicked) {
    SetArguments({L"-source=/kept/game15.db"});
    auto page = OpenPage();
    prompts.fileAnswers = {std::nullopt, std::wstring(L"/chosen/game15.db")};
    // The first click's dialog is cancelled and keeps the old path; the second click's answer
    // replaces it.
    page->Item<QPushButton>(1010)->click();
    EXPECT_EQ(page->GetDlgItemText(kEdit), L"/kept/game15.db");
    page->Item<QPushButton>(1010)->click();
    EXPECT_EQ(page->GetDlgItemText(kEdit), L"/chosen/game15.db");
    EXPECT_EQ(prompts.fileRequests.size(), 2u);
}

TEST_F(StartPageTest, LayoutSpreadsTextAndGroupAndCentresTheButton) {
    auto page = OpenPage();
    page->show();
    for (QSize size : {QSize(500, 240), QSize(700, 400), QSize(400, 60)}) {
        page->resize(size);
        QWidget* text = page->GetDlgItem(1011);
        QWidget* group = page->GetDlgItem(1008);
        QWidget* edit = page->GetDlgItem(kEdit);
        QWidget* browse = page->GetDlgItem(1010);
        // gap is a third of the height left over, at least 5: a 240 height with a 30 text and a 90
        // group gives 40, while the 60 height falls back to 5.
        const int gap = std::max(5, (size.height() - text->height() - group->height()) / 3);
        EXPECT_EQ(text->geometry(), QRect(0, gap, size.width(), text->height())) << size.width();
        EXPECT_EQ(group->geometry(), QRect(0, gap + text->height() + gap, size.width(), group->height()));
        // Browse ends 20 pixels from the right and is centred vertically in the group; the edit
        // runs from x 20 to 5 pixels left of browse.
        EXPECT_EQ(browse->x() + browse->width(), size.width() - 20);
        EXPECT_EQ(browse->y(), group->y() + (group->height() - browse->height()) / 2);
        EXPECT_EQ(edit->geometry(), QRect(20, browse->y(), browse->x() - 5 - 20, browse->height()));
    }
}

}  // namespace
}  // namespace wizardtest
