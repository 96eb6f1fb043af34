// The link control: shows text with "<a>...</a>" marking the link part and reports clicks.
#pragma once

#include <QLabel>
#include <string_view>

namespace app::wizard {

class CLinkCtrl : public QLabel {
    Q_OBJECT
public:
    explicit CLinkCtrl(QWidget* parent = nullptr);
    // Markup as the original link control takes it: "<a>" opens a link, "</a>" closes it;
    // everything else is plain text.
    void SetWindowText(std::wstring_view markup);

signals:
    void clicked();
};

}  // namespace app::wizard
