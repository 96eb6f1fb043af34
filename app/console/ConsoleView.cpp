/*
 * Stands in for the progress page in unattended mode. It holds the list lines in a vector that the
 * caller prints from after the run. It draws a 40-column text progress bar on the given stream.
 * The first of Finished or EnableNext ends the run; the stream gets a final line break and the
 * callback gets the outcome once.
 */
#include "app/console/ConsoleView.h"

#include <algorithm>
#include <ostream>

namespace app::console {

ConsoleView::ConsoleView(std::ostream* progressOut, std::function<void(bool)> ended)
    : progressOut_(progressOut), onEnd_(std::move(ended)) {}

int ConsoleView::AddLine(const std::wstring& text) {
    lines_.push_back(text);
    return static_cast<int>(lines_.size()) - 1;
}

std::wstring ConsoleView::LineText(int index) const {
    // Out-of-range indexes read as an empty line rather than failing.
    return index >= 0 && index < LineCount() ? lines_[index] : std::wstring();
}

void ConsoleView::DeleteLine(int index) {
    // An out-of-range index is ignored.
    if (index >= 0 && index < LineCount()) lines_.erase(lines_.begin() + index);
}

int ConsoleView::InsertLine(int index, const std::wstring& text) {
    // An index past the end or negative appends instead; the returned index is where the line
    // actually went.
    if (index < 0 || index > LineCount()) return AddLine(text);
    lines_.insert(lines_.begin() + index, text);
    return index;
}

void ConsoleView::SetProgressRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // Re-clamps and redraws the current position for the new range.
    SetProgressPosition(position_);
}

void ConsoleView::SetProgressPosition(int position) {
    // Clamped to the range, as a progress bar control does.
    position_ = std::clamp(position, lower_, std::max(lower_, upper_));
    DrawProgress();
}

void ConsoleView::DrawProgress() {
    // Nothing is drawn without a stream or for an empty or inverted range, which also avoids
    // division by zero below.
    if (!progressOut_ || upper_ <= lower_) return;
    constexpr int kWidth = 40;
    // With range 0 to 200 and position 50: filled = 50·40/200 = 10 columns, percent = 50·100/200 =
    // 25.
    const int filled = (position_ - lower_) * kWidth / (upper_ - lower_);
    const int percent = (position_ - lower_) * 100 / (upper_ - lower_);
    *progressOut_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] " << percent << "%"
                  << std::flush;
}

void ConsoleView::End(bool success) {
    // Only the first end counts; a later Finished or EnableNext changes neither the outcome nor
    // calls the callback again.
    if (ended_) return;
    ended_ = true;
    success_ = success;
    // Moves past the progress line, which was drawn with "\r" and no line break.
    if (progressOut_) *progressOut_ << "\n" << std::flush;
    if (onEnd_) onEnd_(success);
}

}  // namespace app::console
