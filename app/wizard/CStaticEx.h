// A static text control that can size itself to its text.
#pragma once

#include <QLabel>
#include <string_view>

namespace app::wizard {

class CStaticEx : public QLabel {
    Q_OBJECT
public:
    explicit CStaticEx(QWidget* parent = nullptr);

    // Sets the window text; "\r\n" breaks the line.
    void SetWindowText(std::wstring_view text);
    // Resizes to the extent of the whole text measured on one line in the current font,
    // keeping the top-left corner. Two-line texts are made taller by their caller.
    void AutoSize();
    // The extent AutoSize would give.
    QSize TextExtent() const;
};

}  // namespace app::wizard
