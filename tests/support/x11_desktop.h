// Looking at and driving the windows of a program on a test's own Xvfb, as a
// person would: find its mapped windows, click at a point, type, and read
// the stacking order. There is no window manager: keyboard focus follows the
// pointer, and windows stay where the program puts them.
//
//   auto main = waitForWindow(display, installer.pid(), 640, 400);
//   clickAt(display, main->x + button.left + 5, main->y + button.top + 5);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_constants.h"

namespace vireo::testing {

// `display` is the environment that names the X server (XvfbServer::environment()).
using DisplayEnvironment = std::vector<std::string>;

struct WindowGeometry {
  std::string id;  // the X window id, as xdotool prints it
  int x = 0, y = 0, width = 0, height = 0;
};

// The program's mapped windows with their absolute geometry.
std::vector<WindowGeometry> visibleWindowsOf(const DisplayEnvironment& display, pid_t pid);

// Waits until the program shows a window of this size; nothing after the limit.
std::optional<WindowGeometry> waitForWindow(const DisplayEnvironment& display, pid_t pid, int width, int height,
                                            std::chrono::milliseconds limit = std::chrono::seconds(20));

// Moves the pointer there and clicks the left button.
void clickAt(const DisplayEnvironment& display, int x, int y);
// Clicks the middle of a control's rectangle (window pixels) in a window.
void clickIn(const DisplayEnvironment& display, const WindowGeometry& window, const RECT& control);

// The window's title (WM_NAME).
std::string windowTitle(const DisplayEnvironment& display, const std::string& id);
// A property of the window as xprop prints it.
std::string windowProperty(const DisplayEnvironment& display, const std::string& id, const std::string& property);

// The top-level windows from the bottom of the stack to its top.
std::vector<std::string> stackingOrder(const DisplayEnvironment& display);

}  // namespace vireo::testing
