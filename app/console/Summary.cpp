/*
 * Builds the -summary table: a heading, then one row per step with its counts, in the heading's
 * column widths.
 */
#include "app/console/Summary.h"

#include <fmt/format.h>

namespace app::console {

std::vector<std::string> SummaryLines(const std::vector<progress::RunReport::Action>& actions) {
    std::vector<std::string> lines;
    lines.push_back(fmt::format("{:>3} {:>7} {:>7} {:>7} {:>7}  {}", "#", "选取", "写入", "略过", "失败", "步骤"));
    for (const auto& action : actions) {
        // Service and image actions, and steps without counts, give no row.
        if (action.kind != progress::RunReport::Kind::Step || !action.counts) continue;
        const migration::RowCounts& c = *action.counts;
        std::string reasons;
        // Reasons {a: 2, b: 1} join to "a: 2; b: 1", shown in parentheses after the step name.
        for (const auto& [reason, rows] : c.reasons) reasons += fmt::format("{}{}: {}", reasons.empty() ? "" : "; ", reason, rows);
        lines.push_back(fmt::format("{:3d} {:7d} {:7d} {:7d} {:7d}  {}{}", action.number, c.selected, c.written, c.leftOut,
                                    c.failed, action.name, reasons.empty() ? "" : "  (" + reasons + ")"));
    }
    return lines;
}

}  // namespace app::console
