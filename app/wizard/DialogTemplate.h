// The dialog templates of the wizard (dialogs 102, 130, 131): each control's kind, id,
// initial text and rectangle in dialog units, compiled in from resources/.
#pragma once

#include <string>
#include <vector>

namespace app::wizard {

enum class Kind { Dialog, PushButton, Text, EtchedHorz, WhiteRect, GroupBox, Edit, ListBox, Progress, Link };

enum TemplateFlags : unsigned {
    kPopup = 1u << 0,     // a top-level window with caption
    kChild = 1u << 1,     // a page inside another dialog
    kDisabled = 1u << 2,
    kHidden = 1u << 3,
    kReadOnly = 1u << 4,
};

struct ControlTemplate {
    int id = 0;
    Kind kind = Kind::Text;
    std::wstring text;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    unsigned flags = 0;
};

struct DialogTemplate {
    int id = 0;
    std::wstring caption;
    int cx = 0, cy = 0;  // dialog units
    unsigned flags = 0;
    std::string fontFace;
    int pointSize = 8;
    std::vector<ControlTemplate> controls;  // in creation (z) order
};

// The template of dialog `id`; throws std::out_of_range for an unknown id.
const DialogTemplate& FindDialogTemplate(int id);

}  // namespace app::wizard
