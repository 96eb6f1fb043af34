// Putting names into generated SQL text.
#pragma once

#include <string>
#include <string_view>

namespace migration {

// "name" with every double quote doubled: a column name read from a database catalogue
// stays one identifier whatever it holds.
std::string QuoteIdentifier(std::string_view name);

// printf("%q")-style: every single quote doubled, for text placed inside '...'.
std::string EscapeLiteral(std::string_view text);

}  // namespace migration
