// The value converter of a boot task's image list.
#pragma once

#include <string>

namespace plan {

// "3|5" becomes "3|1;5|1": every non-empty identifier of the old "|"-separated list
// followed by "|1", joined with ";". A list without any identifier becomes "0".
std::string BootImageList(const std::string& oldList);

}  // namespace plan
