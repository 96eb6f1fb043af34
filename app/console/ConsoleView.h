// The run's view in unattended mode: keeps the list lines for printing at the end, and
// draws the progress on standard error while that is a terminal.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/progress/RunView.h"

namespace app::console {

class ConsoleView final : public progress::RunView {
public:
    // `progressOut` gets the progress bar when non-null; `ended` is called once, with the
    // outcome, when the run finishes or halts.
    ConsoleView(std::ostream* progressOut, std::function<void(bool success)> ended);

    int AddLine(const std::wstring& text) override;
    int LineCount() const override { return static_cast<int>(lines_.size()); }
    std::wstring LineText(int index) const override;
    void DeleteLine(int index) override;
    int InsertLine(int index, const std::wstring& text) override;
    void SetTopIndex(int) override {}

    void SetProgressRange(int lower, int upper) override;
    int ProgressUpper() const override { return upper_; }
    int ProgressPosition() const override { return position_; }
    void SetProgressPosition(int position) override;

    // After a halt the operator's only way on is Next, which ends the run as failed.
    void EnableNext() override { End(false); }
    void Finished(bool success) override { End(success); }

    const std::vector<std::wstring>& Lines() const { return lines_; }
    bool Ended() const { return ended_; }
    bool Succeeded() const { return success_; }

private:
    void End(bool success);
    void DrawProgress();

    std::vector<std::wstring> lines_;
    int lower_ = 0, upper_ = 100, position_ = 0;
    std::ostream* progressOut_;
    std::function<void(bool)> onEnd_;
    bool ended_ = false;
    bool success_ = false;
};

}  // namespace app::console
