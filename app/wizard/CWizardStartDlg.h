// The first wizard page (dialog 130): asks for the old game15.db, taken from "-source="
// or an Open-file dialog, and hands the checked path to the frame on WM_WIZARD_GET_SOURCE.
#pragma once

#include "app/wizard/CDialog.h"

namespace app::wizard {

class CWizardStartDlg : public CDialog {
    Q_OBJECT
public:
    explicit CWizardStartDlg(QWidget* parent);

    // The Open-file dialog for game15.db; true and the path in the edit when one was picked.
    bool Browse();

protected:
    bool OnInitDialog() override;
    intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void OnCommand(int id) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize() override;

private:
    // Answers WM_WIZARD_GET_SOURCE: the characters copied into `buffer`, 0 for no path.
    intptr_t GetSource(size_t capacity, wchar_t* buffer);
};

}  // namespace app::wizard
