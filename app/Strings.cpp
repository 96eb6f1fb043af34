/*
 * Looks up the compiled-in UTF-8 table by number and converts the text to a wide string. Fill
 * performs the single-placeholder substitution that both FormatString overloads share.
 */
#include "app/Strings.h"

#include <algorithm>
#include <iterator>

#include "text/Encoding.h"

namespace app {
namespace {

struct Entry {
    int id;
    const char8_t* utf8;
};

constexpr Entry kTable[] = {
#include "resources/StringTable.inc"
};

// Replaces the first `spec` ("%s" or "%d") and turns each "%%" before it into "%".
std::wstring Fill(std::wstring_view format, wchar_t spec, std::wstring_view value) {
    // Each "%%" becomes "%" wherever it stands. Only the first matching placeholder is replaced,
    // and later ones stay literal. For example, "100%% of %s, %s" with "X" gives "100% of X, %s".
    std::wstring out;
    out.reserve(format.size() + value.size());
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // A lone "%" at the very end, or one followed by any other character (such as "%d" when
        // filling "%s"), is copied as it is.
        if (format[i] == L'%' && i + 1 < format.size()) {
            wchar_t next = format[i + 1];
            if (next == L'%') {
                out += L'%';
                ++i;
                continue;
            }
            if (next == spec && !filled) {
                out += value;
                filled = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

std::wstring LoadString(int id) {
    // A linear search; with duplicate ids the first entry in the table wins.
    auto it = std::find_if(std::begin(kTable), std::end(kTable), [id](const Entry& e) { return e.id == id; });
    if (it == std::end(kTable)) return {};
    const auto* bytes = reinterpret_cast<const char*>(it->utf8);
    return text::Utf8ToWide(bytes);
}

std::wstring FormatString(std::wstring_view format, std::wstring_view value) { return Fill(format, L's', value); }

std::wstring FormatString(std::wstring_view format, long long value) {
    // The number is written in decimal, with a minus sign when negative.
    return Fill(format, L'd', std::to_wstring(value));
}

}  // namespace app
