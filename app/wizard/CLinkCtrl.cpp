#include "app/wizard/CLinkCtrl.h"

#include "app/wizard/WinText.h"

namespace app::wizard {

CLinkCtrl::CLinkCtrl(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(this, &QLabel::linkActivated, this, [this](const QString&) { emit clicked(); });
}

void CLinkCtrl::SetWindowText(std::wstring_view markup) {
    // Escape the text, then give the escaped "<a>" an address so that Qt draws it as a link.
    QString html = ToQtLines(markup).toHtmlEscaped();
    html.replace(QStringLiteral("&lt;a&gt;"), QStringLiteral("<a href=\"#\">"));
    html.replace(QStringLiteral("&lt;/a&gt;"), QStringLiteral("</a>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    setText(html);
}

}  // namespace app::wizard
