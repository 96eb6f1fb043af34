/*
 * Runs the wizard's start page, which collects the path of the old database. OnInitDialog fills
 * the text and puts the source option's value in the edit when the command line has that option;
 * Browse fills the same edit from an Open-file dialog. The frame reads the path by sending
 * WM_WIZARD_GET_SOURCE, which WindowProc hands to GetSource. An existing path is copied out as it
 * is; otherwise the operator is warned and Browse is offered again. OnSize stacks the text and
 * group box with equal gaps and lays the edit and button inside the group.
 */
#include "app/wizard/CWizardStartDlg.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/CommandLine.h"
#include "app/Strings.h"
#include "app/WizardMessages.h"
#include "app/wizard/CStaticEx.h"
#include "app/wizard/Prompts.h"
#include "app/wizard/WinText.h"
#include "log/Log.h"
#include "platform/PathFunctions.h"
#include "text/Encoding.h"
#include "text/PathText.h"

namespace app::wizard {
namespace {

constexpr int kTextId = 1011;
constexpr int kGroupId = 1008;
constexpr int kEditId = 1009;
constexpr int kBrowseId = 1010;

constexpr wchar_t kSourceOption[] = L"-source=";
constexpr wchar_t kFileFilter[] = L"老版本数据库|game15.db|所有文件|*.*||";

}  // namespace

CWizardStartDlg::CWizardStartDlg(QWidget* parent) : CDialog(130, parent) {
    if (auto* textLabel = Item<CStaticEx>(kTextId)) textLabel->setWordWrap(true);
}

bool CWizardStartDlg::OnInitDialog() {
    SetDlgItemText(kTextId, LoadString(IDS_START_TEXT));
    // GetCommandLineOption answers "" both for no match and for an empty value; the page
    // logs only when an argument matched.
    if (HasCommandLineOption(kSourceOption)) {
        std::wstring source = GetCommandLineOption(kSourceOption);
        SetDlgItemText(kEditId, source);
        logging::info(L"parent process (such as a installer), set a source db file: '{}'.", source);
    }
    // Lays the controls out for the dialog's current size as soon as it opens.
    OnSize();
    return true;
}

void CWizardStartDlg::OnSize() {
    QWidget* textLabel = GetDlgItem(kTextId);
    QWidget* group = GetDlgItem(kGroupId);
    QWidget* edit = GetDlgItem(kEditId);
    QWidget* browse = GetDlgItem(kBrowseId);
    if (!textLabel || !group || !edit || !browse) return;
    const QRect client = rect();
    const int L = client.left(), T = client.top(), R = L + client.width(), B = T + client.height();

    // Splits the free height into three equal gaps of at least 5 pixels: with a client height of
    // 200, a text of 40 and a group of 60, each gap is 33.
    int gap = std::max(5, (B - T - textLabel->height() - group->height()) / 3);
    textLabel->setGeometry(L, T + gap, R - L, textLabel->height());
    const int textBottom = textLabel->y() + textLabel->height();
    group->setGeometry(L, textBottom + gap, R - L, group->height());
    const int buttonTop = group->y() + (group->height() - browse->height()) / 2;
    browse->move(R - 20 - browse->width(), buttonTop);
    // The edit starts 20 pixels in and ends 5 pixels left of the button, level with it and as tall
    // as it.
    edit->setGeometry(L + 20, buttonTop, browse->x() - 5 - (L + 20), browse->height());
}

void CWizardStartDlg::OnCommand(int id) {
    if (id == kBrowseId) Browse();
}

bool CWizardStartDlg::Browse() {
    OpenFileRequest request{L"db", L"game15.db", ParseFileFilter(kFileFilter)};
    std::wstring chosen;
    if (!CurrentPrompts().GetOpenFileName(this, request, chosen)) return false;
    SetDlgItemText(kEditId, chosen);
    logging::info("user choose a source db file: '{}'.", text::WideToUtf8(chosen));
    return true;
}

intptr_t CWizardStartDlg::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_WIZARD_GET_SOURCE) return GetSource(wParam, reinterpret_cast<wchar_t*>(lParam));
    return CDialog::WindowProc(message, wParam, lParam);
}

intptr_t CWizardStartDlg::GetSource(size_t capacity, wchar_t* buffer) {
    if (!buffer || capacity == 0) return 0;
    auto copyEdit = [&]() -> intptr_t {
        std::wstring path = GetDlgItemText(kEditId);
        // Keeps one place for the terminator: with capacity 4, "abcdef" copies "abc" and returns
        // 3.
        size_t count = std::min(path.size(), capacity - 1);
        std::copy_n(path.begin(), count, buffer);
        buffer[count] = L'\0';
        return static_cast<intptr_t>(count);
    };

    std::wstring path = GetDlgItemText(kEditId);
    // An empty or missing path falls through to the warning and the Open-file dialog.
    if (!path.empty() && platform::PathFileExists(text::WideToPath(path))) return copyEdit();

    if (!path.empty()) {
        std::wstring message = FormatString(LoadString(IDS_SOURCE_NOT_FOUND), path);
        message += L"\r\n";
        message += LoadString(IDS_CHOOSE_SOURCE);
        CurrentPrompts().MessageBox(this, message, LoadString(IDS_APP_CAPTION), MB_OK | MB_ICONWARNING);
    }
    // A cancelled dialog answers 0, so the frame stays on this page; otherwise the edit, just set
    // by Browse, is read again.
    if (!Browse()) return 0;
    return copyEdit();
}

}  // namespace app::wizard
