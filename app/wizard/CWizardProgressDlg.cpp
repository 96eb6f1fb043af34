/*
 * Drives the second wizard page: template 131 supplies the list box and progress bar, and a
 * ConversionRun created with the page as its RunView fills them. The constructor applies the
 * shared setup hook to each new run, and OnInitDialog lays the page out before starting the run.
 * The main window passes the source path and line results in as wizard messages. The page answers
 * through the main window's Next button and a posted WM_WIZARD_FINISHED.
 */
#include "app/wizard/CWizardProgressDlg.h"

#include <QListWidget>
#include <QProgressBar>
#include <algorithm>

#include "app/WizardMessages.h"
#include "app/progress/ConversionRun.h"
#include "app/wizard/WinText.h"

namespace app::wizard {
namespace {

constexpr int kNextId = 1000;
constexpr int kProgressId = 1012;
constexpr int kListId = 1013;

// This static is shared by every page and set through SetRunSetup, so one setting applies to all
// later runs until it is replaced.
CWizardProgressDlg::RunSetup& RunSetupHook() {
    static CWizardProgressDlg::RunSetup setup;
    return setup;
}

}  // namespace

CWizardProgressDlg::CWizardProgressDlg(CDialog* mainWindow, QWidget* parent)
    : CDialog(131, parent), mainWindow_(mainWindow), run_(std::make_unique<progress::ConversionRun>(*this)) {
    if (RunSetupHook()) RunSetupHook()(*run_);
}

CWizardProgressDlg::~CWizardProgressDlg() {
    // The run waits for its jobs, whose calls still reach this page's list and bar.
    run_.reset();
}

void CWizardProgressDlg::SetRunSetup(RunSetup setup) { RunSetupHook() = std::move(setup); }

QListWidget* CWizardProgressDlg::List() const { return Item<QListWidget>(kListId); }
QProgressBar* CWizardProgressDlg::ProgressBar() const { return Item<QProgressBar>(kProgressId); }

bool CWizardProgressDlg::OnInitDialog() {
    OnSize();
    run_->Start();
    return true;
}

intptr_t CWizardProgressDlg::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (message == WM_WIZARD_SET_SOURCE) {
        const auto* path = reinterpret_cast<const wchar_t*>(lParam);
        run_->SetSource(path ? path : L"");
        return 0;
    }
    if (message == WM_WIZARD_LINE_RESULT) {
        const auto* result = reinterpret_cast<const wchar_t*>(lParam);
        // wParam goes through intptr_t so that a negative line index keeps its sign.
        run_->LineResult(static_cast<int>(static_cast<intptr_t>(wParam)), result ? result : L"");
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CWizardProgressDlg::OnSize() {
    QProgressBar* bar = ProgressBar();
    QListWidget* list = List();
    if (!bar || !list) return;
    const QRect client = rect();
    bar->setGeometry(client.left(), client.top() + 20, client.width(), bar->height());
    const int listTop = bar->y() + bar->height() + 20;
    // The bar sits 20 px below the top at its own height, and the list fills from 20 px under the
    // bar to 20 px above the bottom. For example, a client height of 300 with a 23 px bar gives a
    // list at 63 with height 217, never below 0.
    const int listBottom = client.top() + client.height() - 20;
    list->setGeometry(client.left(), listTop, client.width(), std::max(0, listBottom - listTop));
}

int CWizardProgressDlg::AddLine(const std::wstring& text) {
    List()->addItem(ToQt(text));
    return List()->count() - 1;
}

int CWizardProgressDlg::LineCount() const { return List()->count(); }

std::wstring CWizardProgressDlg::LineText(int index) const {
    QListWidgetItem* item = List()->item(index);
    return item ? FromQt(item->text()) : std::wstring();
}

// takeItem returns null for an invalid index, and deleting null does nothing.
void CWizardProgressDlg::DeleteLine(int index) { delete List()->takeItem(index); }

int CWizardProgressDlg::InsertLine(int index, const std::wstring& text) {
    // A value of -1, or any index past the end, appends, so the returned index can differ from the
    // one requested.
    if (index < 0 || index > List()->count()) return AddLine(text);
    List()->insertItem(index, ToQt(text));
    return index;
}

void CWizardProgressDlg::SetTopIndex(int index) {
    if (QListWidgetItem* item = List()->item(index)) List()->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void CWizardProgressDlg::SetProgressRange(int lower, int upper) {
    // Qt resets a bar whose value leaves the range to "no value" (lower - 1); the list's
    // bar keeps a position inside it, as the run expects.
    const int position = std::clamp(ProgressBar()->value(), lower, upper);
    ProgressBar()->setRange(lower, upper);
    ProgressBar()->setValue(position);
}
int CWizardProgressDlg::ProgressUpper() const { return ProgressBar()->maximum(); }
int CWizardProgressDlg::ProgressPosition() const { return ProgressBar()->value(); }
void CWizardProgressDlg::SetProgressPosition(int position) {
    // Qt ignores a value outside the range; the bar stops at its ends instead.
    ProgressBar()->setValue(std::clamp(position, ProgressBar()->minimum(), ProgressBar()->maximum()));
}

void CWizardProgressDlg::EnableNext() {
    if (mainWindow_) {
        // mainWindow_ is a QPointer, so a main window that has gone away is simply skipped.
        if (QWidget* next = mainWindow_->GetDlgItem(kNextId)) next->setEnabled(true);
    }
}

void CWizardProgressDlg::Finished(bool success) {
    // The message is posted, so the main window handles the end after the run's current call
    // returns; wParam carries 1 for success and 0 for failure.
    if (mainWindow_) mainWindow_->PostMessage(WM_WIZARD_FINISHED, success ? 1 : 0, 0);
}

}  // namespace app::wizard
