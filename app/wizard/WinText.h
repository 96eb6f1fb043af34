// Conversions between the wide text of the windows and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace app::wizard {

inline QString ToQt(std::wstring_view text) {
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::wstring FromQt(const QString& text) { return text.toStdWString(); }

// Window text as a static control shows it: "\r\n" is one line break.
inline QString ToQtLines(std::wstring_view text) {
    QString s = ToQt(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

}  // namespace app::wizard
