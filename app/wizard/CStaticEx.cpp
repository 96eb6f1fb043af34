#include "app/wizard/CStaticEx.h"

#include <QFontMetrics>

#include "app/wizard/WinText.h"

namespace app::wizard {

CStaticEx::CStaticEx(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
}

void CStaticEx::SetWindowText(std::wstring_view text) { setText(ToQtLines(text)); }

QSize CStaticEx::TextExtent() const {
    QString oneLine = text();
    oneLine.replace(QLatin1Char('\n'), QString());
    QFontMetrics metrics(font());
    // Line spacing rather than bare height, so that a label doubled for two lines holds both.
    return {metrics.horizontalAdvance(oneLine), std::max(metrics.height(), metrics.lineSpacing())};
}

void CStaticEx::AutoSize() { resize(TextExtent()); }

}  // namespace app::wizard
