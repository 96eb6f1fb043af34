// The second wizard page (dialog 131): shows a conversion run in a list box and a
// progress bar. The run itself (app/progress/) drives the page through its view interface;
// the page owns it, so it lives as long as the page object.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/progress/RunView.h"
#include "app/wizard/CDialog.h"

class QListWidget;
class QProgressBar;

namespace app::progress {
class ConversionRun;
}

namespace app::wizard {

class CWizardProgressDlg : public CDialog, public progress::RunView {
    Q_OBJECT
public:
    // `mainWindow` gets WM_WIZARD_FINISHED and owns the Next button (control 1000).
    CWizardProgressDlg(CDialog* mainWindow, QWidget* parent);
    // Waits for the run's jobs still running before the list and the bar go away.
    ~CWizardProgressDlg() override;

    // Called with every new run before it starts (tests: service table, timer period).
    using RunSetup = std::function<void(progress::ConversionRun&)>;
    static void SetRunSetup(RunSetup setup);

    progress::ConversionRun& Run() const { return *run_; }
    QListWidget* List() const;
    QProgressBar* ProgressBar() const;

    // RunView, on the window thread.
    int AddLine(const std::wstring& text) override;
    int LineCount() const override;
    std::wstring LineText(int index) const override;
    void DeleteLine(int index) override;
    int InsertLine(int index, const std::wstring& text) override;
    void SetTopIndex(int index) override;
    void SetProgressRange(int lower, int upper) override;
    int ProgressUpper() const override;
    int ProgressPosition() const override;
    void SetProgressPosition(int position) override;
    void EnableNext() override;
    void Finished(bool success) override;

protected:
    bool OnInitDialog() override;
    intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize() override;

private:
    QPointer<CDialog> mainWindow_;
    std::unique_ptr<progress::ConversionRun> run_;
};

}  // namespace app::wizard
