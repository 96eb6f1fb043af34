// The wizard's string table (numbers 129 to 150), compiled into the program as UTF-8.
//
// Shared by the windows and by the conversion run, so it needs no GUI library.
// All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace app {

enum StringId : int {
    IDS_APP_CAPTION = 129,         // window caption; caption of every message box
    IDS_CONFIRM_EXIT = 130,
    IDS_MAKER_LABEL = 131,
    IDS_START_TITLE = 132,
    IDS_START_DESCRIPTION = 133,
    IDS_START_TEXT = 134,
    IDS_CONFIRM_CONVERT = 135,
    IDS_STOP_SERVICES = 136,       // in the table, shown nowhere
    IDS_SOURCE_NOT_FOUND = 137,    // %s = the path
    IDS_CHOOSE_SOURCE = 138,
    IDS_PROGRESS_TITLE = 139,
    IDS_PROGRESS_DESCRIPTION = 140,
    IDS_LINE_STOP = 141,           // %s = padded service label
    IDS_LINE_CONVERT = 142,        // %s = padded step name
    IDS_SUCCESS_TITLE = 143,
    IDS_SUCCESS_DESCRIPTION = 144,
    IDS_FAILURE_TITLE = 145,
    IDS_FAILURE_DESCRIPTION = 146,
    IDS_LOG_LINK = 147,
    IDS_RESULT_SUCCESS = 148,
    IDS_RESULT_FAILURE = 149,
    IDS_ROW_COUNT = 150,           // %d = rows processed
};

// The text of string `id`; empty for a number the table does not hold.
std::wstring LoadString(int id);

// printf-style filling of a table string: replaces the first "%s" (or "%d") with the value;
// "%%" stands for one percent sign. A format without that placeholder is returned as it is.
std::wstring FormatString(std::wstring_view format, std::wstring_view value);
std::wstring FormatString(std::wstring_view format, long long value);

}  // namespace app
