/*
 * Composes the progress list's line texts. Some come from string resources filled through
 * FormatString, and the rest are fixed texts written in the code.
 */
#include "app/progress/LineText.h"

#include "app/Strings.h"

namespace app::progress {

std::wstring PadLabel(std::wstring_view label) {
    // A label shorter than 8 characters is padded to exactly 8, so "abc" gets five U+3000; a
    // longer label is left as it is.
    std::wstring padded(label);
    while (padded.size() < 8) padded.push_back(L'\u3000');
    return padded;
}

std::wstring StopLine(std::wstring_view label) { return FormatString(LoadString(IDS_LINE_STOP), PadLabel(label)); }

std::wstring ConvertLine(std::wstring_view stepName) {
    return FormatString(LoadString(IDS_LINE_CONVERT), PadLabel(stepName));
}

std::wstring ActionResult(bool succeeded) { return LoadString(succeeded ? IDS_RESULT_SUCCESS : IDS_RESULT_FAILURE); }

std::wstring StepResult(bool succeeded, unsigned long long rows) {
    // A failed step shows only the failure text, with no row count.
    if (!succeeded) return ActionResult(false);
    // Row counts above LLONG_MAX would not survive the cast to long long, which the formatting
    // call takes.
    return ActionResult(true) + L"  " + FormatString(LoadString(IDS_ROW_COUNT), static_cast<long long>(rows));
}

// The fixed texts below are not loaded from the string resources.
std::wstring HaltLine() { return L"转换遇到问题，点击[下一步]继续。"; }

std::wstring ImageSummaryLine(int converted) {
    return FormatString(L"成功转换%d个镜像", static_cast<long long>(converted));
}

std::wstring ImagesAlreadyConvertedLine(int count) {
    return FormatString(L"%d个镜像此前已转换，未改动", static_cast<long long>(count));
}

std::wstring DryRunStopResult() { return L"未停止（试运行）"; }

std::wstring BackupCheckLine(std::wstring_view archiveName) {
    return L"检查备份 " + std::wstring(archiveName) + L" ...";
}

std::wstring WithResult(std::wstring_view line, std::wstring_view result) {
    // The two-space separator here matches the one that LineResult appends to a list line.
    return std::wstring(line) + L"  " + std::wstring(result);
}

}  // namespace app::progress
