#include "support/x11_desktop.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "support/xvfb_server.h"

namespace vireo::testing {
namespace {

std::string run(std::vector<std::string> argv, const DisplayEnvironment& display) {
  return outputOf(std::move(argv), display);
}

// "0x400007" and "4194311" name the same window.
unsigned long windowNumber(const std::string& id) { return std::strtoul(id.c_str(), nullptr, 0); }

}  // namespace

std::vector<WindowGeometry> visibleWindowsOf(const DisplayEnvironment& display, pid_t pid) {
  std::vector<WindowGeometry> windows;
  std::istringstream ids(run({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, display));
  for (std::string id; ids >> id;) {
    WindowGeometry g;
    g.id = id;
    std::istringstream info(run({"/usr/bin/xwininfo", "-id", id}, display));
    for (std::string line; std::getline(info, line);) {
      auto value = [&](const char* key) { return std::atoi(line.substr(line.find(key) + std::strlen(key)).c_str()); };
      if (line.find("Absolute upper-left X:") != std::string::npos) g.x = value("Absolute upper-left X:");
      if (line.find("Absolute upper-left Y:") != std::string::npos) g.y = value("Absolute upper-left Y:");
      if (line.find("  Width:") != std::string::npos) g.width = value("Width:");
      if (line.find("  Height:") != std::string::npos) g.height = value("Height:");
    }
    windows.push_back(g);
  }
  return windows;
}

std::optional<WindowGeometry> waitForWindow(const DisplayEnvironment& display, pid_t pid, int width, int height,
                                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    for (const WindowGeometry& g : visibleWindowsOf(display, pid)) {
      if (g.width == width && g.height == height) return g;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

void clickAt(const DisplayEnvironment& display, int x, int y) {
  // "--sync" waits for the pointer to move: a pointer already there (a
  // button in the place of the one clicked before) is moved off first, or
  // the wait would last until the program's time limit.
  run({"/usr/bin/xdotool", "mousemove", std::to_string(x - 1), std::to_string(y)}, display);
  run({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, display);
  // A moment for the window to see the pointer arrive (hover) before the press.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  run({"/usr/bin/xdotool", "click", "1"}, display);
}

void clickIn(const DisplayEnvironment& display, const WindowGeometry& window, const RECT& control) {
  clickAt(display, window.x + (control.left + control.right) / 2, window.y + (control.top + control.bottom) / 2);
}

std::string windowTitle(const DisplayEnvironment& display, const std::string& id) {
  std::string title = run({"/usr/bin/xdotool", "getwindowname", id}, display);
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

std::string windowProperty(const DisplayEnvironment& display, const std::string& id, const std::string& property) {
  return run({"/usr/bin/xprop", "-id", id, property}, display);
}

std::vector<std::string> stackingOrder(const DisplayEnvironment& display) {
  // xwininfo lists the root's children from the top of the stack down.
  std::vector<std::string> order;
  std::istringstream tree(run({"/usr/bin/xwininfo", "-root", "-children"}, display));
  for (std::string line; std::getline(tree, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first.rfind("0x", 0) == 0) order.insert(order.begin(), std::to_string(windowNumber(first)));
  }
  return order;
}

}  // namespace vireo::testing
