/*
 * Lowers each ASCII letter, then compares byte by byte as unsigned values, so maps and sets find
 * names whatever their case; a shorter prefix sorts first.
 */
#include "migration/NoCase.h"

#include <algorithm>

#include "text/Ascii.h"

namespace migration {

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(text::LowerAscii(x)) < static_cast<unsigned char>(text::LowerAscii(y));
    });
}

}  // namespace migration
