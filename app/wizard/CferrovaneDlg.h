// The wizard frame (dialog 102), the program's main window: a white header with title and
// description, the current page below it, the maker's label with Next and Cancel at the
// bottom; on WM_WIZARD_FINISHED the last page with the banner, the outcome and a link to
// the run log. It refuses to run when the 2018 version is not installed.
#pragma once

#include <QFont>
#include <QIcon>
#include <memory>

#include "app/wizard/CDialog.h"
#include "platform/InstallationLock.h"

class QLabel;

namespace app::wizard {

class CferrovaneDlg : public CDialog {
    Q_OBJECT
public:
    explicit CferrovaneDlg(QWidget* parent = nullptr);
    // Destroys the page, which waits for the run's jobs and restarts the stopped services.
    ~CferrovaneDlg() override;

    enum : int { kStartPage = 130, kProgressPage = 131, kLastPage = 0 };
    int PageId() const { return pageId_; }
    bool Failed() const { return failed_ != 0; }
    // The current page (start or progress page); kept after the last page is shown.
    CDialog* Page() const { return page_.get(); }
    QLabel* Banner() const { return banner_; }

protected:
    bool OnInitDialog() override;
    intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void OnCommand(int id) override;
    // Enter does not leave the wizard.
    void OnOK() override {}
    void OnCancel() override;

private:
    void OnNext();
    void OnFinished(bool success);
    void OnLogLink();
    void LayoutPage();
    void LayoutLastPage();
    void ApplyColours();

    QIcon icon_;
    int pageId_ = kStartPage;
    int failed_ = 0;
    QLabel* banner_ = nullptr;
    // The installation's lock, from the confirmed Next to the end (released after the page).
    platform::InstallationLock installationLock_;
    std::shared_ptr<CDialog> page_;
};

}  // namespace app::wizard
