// A dialog built from a template of dialogs 102, 130, 131: the thin window layer the
// wizard is written against.
//
// Positions in the template are dialog units of the template's font: a horizontal unit is a
// quarter of the font's average character width, a vertical one an eighth of its height.
// Controls are found by their ids. Window messages go through WindowProc: SendMessage from
// the window thread is a direct call, from another thread a blocking call onto the window
// thread; PostMessage queues. Timers are identified by number, as on the original platform.
// Everything except SendMessage and PostMessage runs on the window thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

class QTimer;

namespace app::wizard {

struct DialogTemplate;

class CDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the controls of template `templateId`; a page template makes a child of `parent`.
    explicit CDialog(int templateId, QWidget* parent = nullptr);
    ~CDialog() override;

    // Initialises the dialog, shows it modally and returns the code given to EndDialog.
    // A dialog that ends itself during OnInitDialog returns without being shown.
    int DoModal();
    // Initialises a modeless dialog (a page); it is shown by the caller.
    void Create();
    void EndDialog(int result);
    bool IsEnding() const { return ending_; }
    int TemplateId() const { return templateId_; }

    QWidget* GetDlgItem(int id) const;
    template <typename T>
    T* Item(int id) const {
        return qobject_cast<T*>(GetDlgItem(id));
    }
    std::wstring GetDlgItemText(int id) const;
    void SetDlgItemText(int id, std::wstring_view text);
    std::wstring GetWindowText() const;
    void SetWindowText(std::wstring_view text);

    // The template font and the conversion of dialog units into pixels.
    QRect MapDialogRect(const QRect& units) const;

    intptr_t SendMessage(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostMessage(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);

    // Starts or restarts timer `id`; each period calls `procedure` (or OnTimer when none).
    void SetTimer(int id, int periodMs, std::function<void(int)> procedure = {});
    void KillTimer(int id);
    bool HasTimer(int id) const;

protected:
    virtual bool OnInitDialog() { return true; }
    // Handles a message; the default answers 0.
    virtual intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam);
    virtual void OnCommand(int /*id*/) {}
    virtual void OnTimer(int /*id*/) {}
    // Enter: ends a modal dialog with IDOK; pages override it.
    virtual void OnOK();
    // Esc, the Cancel button (id 2) and closing the window: ends with IDCANCEL.
    virtual void OnCancel();
    // The window got a new size (restore or maximise included).
    virtual void OnSize() {}

    void resizeEvent(QResizeEvent* event) override;
    void accept() override;
    void reject() override;

private:
    void BuildControls(const DialogTemplate& dlg);

    int templateId_;
    bool ending_ = false;
    int endResult_ = 0;
    QFont dialogFont_;
    QSize baseUnits_;
    std::map<int, QPointer<QWidget>> controls_;
    std::map<int, QTimer*> timers_;
};

// The font a template names, mapped onto a font that is installed and has the CJK glyphs.
QFont TemplateFont(const std::string& face, int pointSize);
// The average character width and the height of `font`, the base of its dialog units.
QSize DialogBaseUnits(const QFont& font);

}  // namespace app::wizard
