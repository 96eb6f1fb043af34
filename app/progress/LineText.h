// The texts of the run's list lines.
#pragma once

#include <string>
#include <string_view>

namespace app::progress {

// Appends ideographic spaces (U+3000) to a label or step name shorter than 8 characters.
std::wstring PadLabel(std::wstring_view label);

// "停止 %s  ... " with the padded service label.
std::wstring StopLine(std::wstring_view label);
// "转换 %s ..." with the padded step name.
std::wstring ConvertLine(std::wstring_view stepName);
// "成功  处理N条数据" after a step that processed `rows`, or "失败".
std::wstring StepResult(bool succeeded, unsigned long long rows);
// "成功" or "失败".
std::wstring ActionResult(bool succeeded);
// The line added when the run halts.
std::wstring HaltLine();
// "成功转换N个镜像".
std::wstring ImageSummaryLine(int converted);
// After the summary, when images were converted by an earlier run and left as they are.
std::wstring ImagesAlreadyConvertedLine(int count);
// The result of a stop line in a dry run, which stops nothing.
std::wstring DryRunStopResult();
// The line shown when the backup archive does not read back complete, with its file name.
std::wstring BackupCheckLine(std::wstring_view archiveName);
// A line with its result appended as the list shows it: the text, two spaces, the result.
std::wstring WithResult(std::wstring_view line, std::wstring_view result);

}  // namespace app::progress
