/*
 * Rewrites an old "|"-separated image list into "id|1" pieces joined by ";", skipping empty pieces
 * and returning "0" when none remain.
 */
#include "plan/BootImageList.h"

namespace plan {

std::string BootImageList(const std::string& oldList) {
    std::string result;
    size_t begin = 0;
    while (begin <= oldList.size() && !oldList.empty()) {
        size_t end = oldList.find('|', begin);
        if (end == std::string::npos) end = oldList.size();
        // Empty pieces, as in "3||5", are skipped.
        if (end > begin) result.append(oldList, begin, end - begin).append("|1;");
        begin = end + 1;
    }
    while (!result.empty() && result.back() == ';') result.pop_back();
    return result.empty() ? "0" : result;
}

}  // namespace plan
