// A key/value copy fixed to the option tables: tOption (name, value) on both sides.
#pragma once

#include <string>

#include "migration/DBMigrKeyValue.h"

namespace migration {

class DBMigrOption : public DBMigrKeyValue {
public:
    DBMigrOption(std::string name, TextPair dbPaths, NoCaseSet includeKeys, NoCaseSet excludeKeys = {});
};

}  // namespace migration
