// Ordering of table, column and option-key names that ignores ASCII letter case, and the
// maps and sets keyed that way. Bytes outside A-Z compare as they are.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace migration {

struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

template <typename T>
using NoCaseMap = std::map<std::string, T, NoCaseLess>;
using NoCaseSet = std::set<std::string, NoCaseLess>;

}  // namespace migration
