// Message boxes and the Open-file dialog, behind an interface so that tests can answer
// them. The process uses one Prompts object; by default the real Qt dialogs.
// Call only on the window thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace app::wizard {

// Message box styles and answers, numbered as the windows of the original platform had them.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2 };

struct OpenFileRequest {
    std::wstring defaultExtension;                              // without the dot
    std::wstring fileName;                                      // initial file name
    std::vector<std::pair<std::wstring, std::wstring>> filter;  // (label, pattern), in order
};

// "label|pattern|label|pattern||" into its pairs; a trailing incomplete pair is dropped.
std::vector<std::pair<std::wstring, std::wstring>> ParseFileFilter(std::wstring_view filter);

class Prompts {
public:
    virtual ~Prompts() = default;
    // Shows a modal box; `text` may hold "\r\n" line breaks. Answers IDOK or IDCANCEL.
    virtual int MessageBox(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                           unsigned style) = 0;
    // Asks for an existing file; true with its full path in `chosen`, false when cancelled.
    virtual bool GetOpenFileName(QWidget* owner, const OpenFileRequest& request, std::wstring& chosen) = 0;
};

// The Prompts in use. SetPrompts(nullptr) goes back to the real dialogs; the object set
// must outlive its use.
Prompts& CurrentPrompts();
void SetPrompts(Prompts* prompts);

}  // namespace app::wizard
