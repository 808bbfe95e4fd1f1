// Where the controls of the installer's real windows lie, for tests that
// drive the real program with the mouse: the layout is built and laid out
// offscreen with the skin package the build embeds, exactly as the program
// lays it out, and the control's rectangle (window pixels) is read.
//
//   RECT install = vireo::testing::controlRect(L"mainframe.xml", L"installnowbtn");
//   clickIn(display, mainWindow, install);
//
// For programs that link vireo_layout_geometry. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_constants.h"

namespace DuiLib {
class WindowImplBase;
}

namespace vireo::testing {

// The control's rectangle in a window of `layout`, after `prepare` (which may
// show a hidden control or select a page). An empty rectangle when the
// layout or the control is missing.
RECT controlRect(const std::wstring& layout, const std::wstring& control,
                 const std::function<void(DuiLib::WindowImplBase&)>& prepare = {});

// The rectangle of button `index` of a message box opened with these texts
// (buttons in display order; `primary` is the primary one's index).
RECT messageBoxButtonRect(const std::wstring& title, const std::wstring& content,
                          const std::vector<std::wstring>& buttons, int primary, int index);

}  // namespace vireo::testing
