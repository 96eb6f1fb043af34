// What a conversion run shows: a list of lines and a progress bar, plus the frame's Next
// button and the end of the run. Implemented by the wizard's progress page and by the
// console of the unattended mode.
//
// Every call comes on the window thread; workers reach the view only through the run,
// which hands their calls over to that thread.
#pragma once

#include <string>

namespace app::progress {

class RunView {
public:
    virtual ~RunView() = default;

    // The list box: lines in order of appearance, no sorting.
    virtual int AddLine(const std::wstring& text) = 0;                 // returns the new line's index
    virtual int LineCount() const = 0;
    virtual std::wstring LineText(int index) const = 0;
    virtual void DeleteLine(int index) = 0;
    virtual int InsertLine(int index, const std::wstring& text) = 0;   // -1 appends; returns the index
    virtual void SetTopIndex(int index) = 0;

    // The progress bar.
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual int ProgressUpper() const = 0;
    virtual int ProgressPosition() const = 0;
    virtual void SetProgressPosition(int position) = 0;

    // The frame: Next enabled after a halt; the outcome once all stages are done.
    virtual void EnableNext() = 0;
    virtual void Finished(bool success) = 0;
};

}  // namespace app::progress
