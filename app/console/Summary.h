// The per-step table that -summary prints after an unattended run's outcome: for every
// step that copies rows, the rows it selected, wrote, left out and failed, and the reasons.
#pragma once

#include <string>
#include <vector>

#include "app/progress/RunReport.h"

namespace app::console {

// A heading line, then one line per step action that carries counts, in plan order.
std::vector<std::string> SummaryLines(const std::vector<progress::RunReport::Action>& actions);

}  // namespace app::console
