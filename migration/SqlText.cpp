/*
 * Both helpers run Doubled, which copies the text and writes each quote character twice;
 * QuoteIdentifier also wraps the result, so a"b becomes "a""b".
 */
#include "migration/SqlText.h"

namespace migration {
namespace {

std::string Doubled(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == quote) out += quote;
    }
    return out;
}

}  // namespace

std::string QuoteIdentifier(std::string_view name) { return '"' + Doubled(name, '"') + '"'; }

std::string EscapeLiteral(std::string_view text) { return Doubled(text, '\''); }

}  // namespace migration
