/*
 * Builds the wizard's dialog templates once from the compiled-in rows and looks them up by dialog
 * number; FindDialogTemplate throws for an unknown number.
 */
#include "app/wizard/DialogTemplate.h"

#include <map>
#include <stdexcept>
#include <string>

#include "text/Encoding.h"

namespace app::wizard {
namespace {

// A row with this id describes the dialog itself (caption, size, flags, font); every other row
// adds one control.
constexpr int kDialogRow = -1;

struct Row {
    int dialog;
    int id;
    Kind kind;
    const char8_t* text;
    int x, y, cx, cy;
    unsigned flags = 0;
    const char* face = nullptr;
    int pointSize = 0;
};

constexpr Row kRows[] = {
#include "resources/DialogTemplates.inc"
};

std::map<int, DialogTemplate> BuildTemplates() {
    std::map<int, DialogTemplate> out;
    for (const Row& row : kRows) {
        std::wstring text = text::Utf8ToWide(reinterpret_cast<const char*>(row.text));
        // operator[] makes the dialog's entry at its first row, so control rows keep their table
        // order whether they come before or after the dialog row.
        DialogTemplate& dlg = out[row.dialog];
        if (row.id == kDialogRow) {
            dlg.id = row.dialog;
            dlg.caption = std::move(text);
            dlg.cx = row.cx;
            dlg.cy = row.cy;
            dlg.flags = row.flags;
            dlg.fontFace = row.face ? row.face : "";
            dlg.pointSize = row.pointSize;
        } else {
            dlg.controls.push_back(ControlTemplate{row.id, row.kind, std::move(text), row.x, row.y, row.cx, row.cy, row.flags});
        }
    }
    return out;
}

}  // namespace

const DialogTemplate& FindDialogTemplate(int id) {
    static const std::map<int, DialogTemplate> templates = BuildTemplates();
    auto it = templates.find(id);
    if (it == templates.end()) throw std::out_of_range("no dialog template " + std::to_string(id));
    return it->second;
}

}  // namespace app::wizard
