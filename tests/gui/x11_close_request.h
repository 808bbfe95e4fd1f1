// What a window manager sends for Alt+F4 or its title bar's close button:
// a WM_DELETE_WINDOW client message. (Kept apart: Xlib's macros clash with
// GoogleTest's names.)
#pragma once

#include <string>

bool sendCloseRequest(const std::string& display, unsigned long window);
