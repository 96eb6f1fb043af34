/*
 * Gives the real Qt versions of the message box and the Open-file prompt, the parser for filter
 * strings, and the switch that lets another Prompts object answer instead. CurrentPrompts returns
 * the object set by SetPrompts, or the Qt one while none is set.
 */
#include "app/wizard/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "app/wizard/WinText.h"

namespace app::wizard {
namespace {

class QtPrompts final : public Prompts {
public:
    int MessageBox(QWidget* owner, const std::wstring& text, const std::wstring& caption, unsigned style) override {
        QMessageBox box(owner);
        box.setWindowTitle(ToQt(caption));
        box.setText(ToQtLines(text));
        // The icon is the style's second hex digit; any value not listed shows no icon.
        switch (style & 0xF0u) {
            case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
            case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
            case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
            case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
            default: break;
        }
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        // Only the low digit chooses the buttons: MB_OKCANCEL adds Cancel, and any other value
        // leaves OK alone.
        if ((style & 0xFu) == MB_OKCANCEL) box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.exec();
        // Any ending but a click on OK answers IDCANCEL.
        return box.clickedButton() == ok ? IDOK : IDCANCEL;
    }

    bool GetOpenFileName(QWidget* owner, const OpenFileRequest& request, std::wstring& chosen) override {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(ToQt(request.defaultExtension));
        QStringList filters;
        for (const auto& [label, pattern] : request.filter) {
            // "*.*" means every file on the original platform, also those without a dot.
            QString qtPattern = pattern == L"*.*" ? QStringLiteral("*") : ToQt(pattern);
            filters << QStringLiteral("%1 (%2)").arg(ToQt(label), qtPattern);
        }
        dialog.setNameFilters(filters);
        dialog.selectFile(ToQt(request.fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        chosen = FromQt(dialog.selectedFiles().front());
        return true;
    }
};

QtPrompts qtPrompts;
// Null until SetPrompts is called with an object.
Prompts* current = nullptr;

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> ParseFileFilter(std::wstring_view filter) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start < filter.size()) {
        size_t bar = filter.find(L'|', start);
        if (bar == std::wstring_view::npos) bar = filter.size();
        // An empty segment stops the scan: "a|*.a||junk" yields only the parts a and *.a.
        if (bar == start) break;  // "||" ends the list
        parts.emplace_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::wstring, std::wstring>> out;
    // Parts are paired in order; with an odd count the last one is dropped, so "a|*.a|b" gives one
    // pair.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
    return out;
}

Prompts& CurrentPrompts() { return current ? *current : qtPrompts; }
void SetPrompts(Prompts* prompts) { current = prompts; }

}  // namespace app::wizard
