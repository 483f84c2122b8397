#pragma once

// <windows.h> and the common controls for the view. The macros that would rename the ports'
// members (MessageBox, GetWindowText, ...) and the core's IDOK and IDCANCEL are removed: the
// view calls the W functions by their own names, and the core's constants have the same values.

#include <windows.h>
// After windows.h.
#include <commctrl.h>

#undef MessageBox
#undef GetDlgItemText
#undef SetDlgItemText
#undef GetWindowText
#undef SetWindowText
#undef IDOK
#undef IDCANCEL
