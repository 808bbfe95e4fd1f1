// Where the controls of the installer's real windows lie, for tests that
// drive the real program with the mouse: the layout is built and laid out
// offscreen with the skin package the build embeds, as the program lays it
// out, and the control's rectangle (window pixels) and the window's size are
// read.
//
//   ControlPlace install = controlPlace(L"mainframe.xml", L"installnowbtn", showControl(L"installnowbtn"));
//   clickIn(display, mainWindow, install.rect);
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_constants.h"

namespace DuiLib {
class WindowImplBase;
}

namespace vireo::testing {

struct ControlPlace {
  RECT rect{};    // in the window
  SIZE window{};  // the window's size
  bool found() const { return rect.right > rect.left && rect.bottom > rect.top; }
};

using LayoutPreparation = std::function<void(DuiLib::WindowImplBase&)>;
// Preparations: a hidden control shown, a page of a tab layout selected.
LayoutPreparation showControl(const std::wstring& name);
LayoutPreparation selectPage(const std::wstring& tab, int page);
// The main window with its custom-install panel open (the folder box shows,
// the window is 444 pixels high).
LayoutPreparation openCustomPanel();

// The control's place in a window of `layout` after `prepare`; the last
// control of that name when the layout repeats it (`last`).
ControlPlace controlPlace(const std::wstring& layout, const std::wstring& control,
                          const LayoutPreparation& prepare = {}, bool last = false);

// Button `index` of a message box opened with these texts (buttons in
// display order, `primary` the primary one's index).
ControlPlace messageBoxButtonPlace(const std::wstring& title, const std::wstring& content,
                                   const std::vector<std::wstring>& buttons, int primary, int index);

}  // namespace vireo::testing
