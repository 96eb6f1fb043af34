// The wizard's own window messages, numbered from the first application message (WM_APP).
//
// Sent messages carry pointers that belong to the sender and are read before the call
// returns; posted messages carry values only.
#pragma once

namespace app {

inline constexpr unsigned int WM_APP = 0x8000;

// WM_APP+1 and WM_APP+2 are kept free for the progress page's line append and line replace.

// Progress jobs to the progress page (sent): wParam = list line index or -1,
// lParam = const wchar_t* result text; the line gets "  " and the result appended.
inline constexpr unsigned int WM_WIZARD_LINE_RESULT = WM_APP + 3;
// Frame to the progress page (sent): wParam ignored, lParam = const wchar_t* source path.
inline constexpr unsigned int WM_WIZARD_SET_SOURCE = WM_APP + 4;
// Frame to the start page (sent): wParam = buffer capacity in characters (520),
// lParam = wchar_t* buffer; the answer is the number of characters copied, 0 for no path.
inline constexpr unsigned int WM_WIZARD_GET_SOURCE = WM_APP + 5;
// Progress page to the main window (posted), or the frame to itself: wParam 1 = success,
// 0 = failure; lParam 0.
inline constexpr unsigned int WM_WIZARD_FINISHED = WM_APP + 6;

// The buffer the frame hands to the start page.
inline constexpr int kSourceBufferChars = 520;

}  // namespace app
