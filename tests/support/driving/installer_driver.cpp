/*
 * Drives the installer's real windows by combining three sources: control places measured from the
 * real layouts, windows found by pid and exact size on the installer's display, and the
 * installer's log, read afresh from disk. Every wait polls until a deadline. clickWhenShown is the
 * common step: it waits for a window of the measured size and clicks inside the measured
 * rectangle. finishInstallation loops over the log and answers each page or dialog it announces,
 * until the process exits or the limit passes.
 */
#include "support/driving/installer_driver.h"

#include <thread>

namespace vireo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The main window's size, which mainWindow waits for.
constexpr int kMainWidth = 640;
// A channel this bright or brighter is the ink of text on the dark window.
constexpr std::uint32_t kLightInk = 0xC0;
constexpr int kMainHeight = 400;
// The window's own log lines the driver follows.
constexpr const char* kCheckAnswered = "environment checked";
constexpr const char* kFinishPage = "the finish page";
constexpr const char* kProgressPageStays = "the progress page stays";
constexpr const char* kDownloadFailed = "download failed";
constexpr const char* kInstallError = "player install error!";

// The same content the installer shows, so the box measured by messageBoxButtonPlace has the size
// the driver then waits for.
const wchar_t* const kInstallErrorContent =
    L"<f 0><n>创建文件失败，请尝试按下面顺序修复：<n><c #666666>1、重启电脑<n>2、退360等安全软件<n>"
    L"3、更换安装目录再次安装模拟器</c></f>";

}  // namespace

// For example, screenshotFolder("main") gives VIREO_BIN_DIR + "/../artifacts/main"; the folder is
// not created here.
std::string screenshotFolder(const std::string& folder) {
  return std::string(VIREO_BIN_DIR) + "/../artifacts/" + folder;
}

// The display environment is copied once, so the driver keeps using the display the process had at
// construction.
InstallerDriver::InstallerDriver(InstallerProcess& installer)
    : installer_(installer), display_(installer.displayEnvironment()) {}

std::optional<WindowGeometry> InstallerDriver::mainWindow(std::chrono::milliseconds limit) const {
  return waitForWindow(display_, installer_.pid(), kMainWidth, kMainHeight, limit);
}

// Re-reads and re-parses the whole log on each call; a line counts once, however many times the
// needle appears in it.
std::size_t InstallerDriver::logCount(const std::string& needle) const {
  std::size_t n = 0;
  for (const auto& line : installer_.log()) n += line.message.find(needle) != std::string::npos;
  return n;
}

// Checks before the first sleep, so a count already reached returns at once even with a zero
// limit; otherwise it polls every 50 ms.
bool InstallerDriver::waitForLogCount(const std::string& needle, std::size_t count,
                                      std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  do {
    if (logCount(needle) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return false;
}

// Each wait gets the full limit, so the total can reach twice the limit, for example 40 seconds
// with the default 20.
bool InstallerDriver::waitUntilReady(std::chrono::milliseconds limit) const {
  return mainWindow(limit) && waitForLogCount(kCheckAnswered, 1, limit);
}

// A place that was not found fails at once, without waiting. The click lands in the first window
// of this pid that has the measured size.
bool InstallerDriver::clickWhenShown(const ControlPlace& place, std::chrono::milliseconds limit) const {
  if (!place.found()) return false;
  const auto window = waitForWindow(display_, installer_.pid(), place.window.cx, place.window.cy, limit);
  if (!window) return false;
  clickIn(display_, *window, place.rect);
  return true;
}

// Each call measures the layout afresh, so prepare must recreate the state the real window is in;
// the wait is fixed at 10 seconds.
bool InstallerDriver::clickMainControl(const std::wstring& name, const LayoutPreparation& prepare) const {
  return clickWhenShown(controlPlace(L"mainframe.xml", name, prepare), std::chrono::seconds(10));
}

// showControl makes the button visible in the measuring window before its place is read.
bool InstallerDriver::pressInstall() const {
  return waitUntilReady() && clickMainControl(L"installnowbtn", showControl(L"installnowbtn"));
}

bool InstallerDriver::clickDialogControl(const std::wstring& layout, const std::wstring& control, bool last,
                                         std::chrono::milliseconds limit) const {
  return clickWhenShown(controlPlace(layout, control, {}, last), limit);
}

bool InstallerDriver::clickMessageBoxButton(const std::wstring& title, const std::wstring& content,
                                            const std::vector<std::wstring>& buttons, int primary, int index,
                                            std::chrono::milliseconds limit) const {
  return clickWhenShown(messageBoxButtonPlace(title, content, buttons, primary, index), limit);
}

// The flags and counters keep one log line from being answered twice. The finish page and the
// frozen page are handled once each, while download failures and install errors are answered once
// per matching line: two "download failed" lines with failuresHandled at 1 click the box once
// more. A failed click leaves its flag or count unchanged, so it is retried on the next pass. The
// exit check comes before the deadline check, so a process that has ended is never killed.
int InstallerDriver::finishInstallation(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::size_t failuresHandled = 0, errorsHandled = 0;
  bool finishHandled = false, frozenHandled = false;
  for (;;) {
    if (std::optional<int> code = installer_.exitCodeIfEnded()) return *code;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Clock::now() > deadline) {
      installer_.killNow();
      return -2;
    }
    if (!finishHandled && logCount(kFinishPage) > 0) {
      // Page 3 of maintab is selected in the measuring window, so the button is placed as it is on
      // the finish page.
      finishHandled = clickMainControl(L"tastenowbtn", selectPage(L"maintab", 3));
    }
    if (!frozenHandled && logCount(kProgressPageStays) > 0) {
      frozenHandled = clickMainControl(L"closebtn");
    }
    if (logCount(kDownloadFailed) > failuresHandled) {
      // The button row's "退出" (the title bar's button has the same name).
      if (clickDialogControl(L"downloaderErrorBox.xml", L"btnCancel", true)) ++failuresHandled;
    }
    if (logCount(kInstallError) > errorsHandled) {
      if (clickMessageBoxButton(L"错误", kInstallErrorContent, {L"取消", L"查看帮助"}, 1, 0)) ++errorsHandled;
    }
  }
}

// Samples the control's rectangle in the Xvfb frame buffer; without an Xvfb, as when a display was
// named, it returns false.
bool InstallerDriver::waitForInk(const std::wstring& name, const LayoutPreparation& prepare,
                                 std::chrono::milliseconds limit) const {
  const ControlPlace place = controlPlace(L"mainframe.xml", name, prepare);
  if (!place.found() || !installer_.xvfb()) return false;
  const auto deadline = Clock::now() + limit;
  do {
    // Each try waits up to 100 ms for a window of the measured size, so a window that moves or
    // reappears is found again.
    if (auto window = windowOfSize(place.window.cx, place.window.cy, std::chrono::milliseconds(100))) {
      const RECT& r = place.rect;
      for (std::uint32_t p : installer_.xvfb()->pixels(window->x + r.left, window->y + r.top, r.right - r.left,
                                                       r.bottom - r.top)) {
        // A pixel is light only when red, green and blue are each at least kLightInk; for example
        // 0x00C8D0C0 is light and 0x00FFFFBF is not.
        const bool light = ((p >> 16) & 0xFF) >= kLightInk && ((p >> 8) & 0xFF) >= kLightInk && (p & 0xFF) >= kLightInk;
        if (light && p != 0xFFFFFFFFu) return true;  // (all ones: past the frame buffer's end)
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (Clock::now() < deadline);
  return false;
}

std::optional<WindowGeometry> InstallerDriver::windowOfSize(int width, int height,
                                                            std::chrono::milliseconds limit) const {
  return waitForWindow(display_, installer_.pid(), width, height, limit);
}

bool InstallerDriver::screenshot(const WindowGeometry& window, const std::string& path) const {
  return installer_.xvfb() && installer_.xvfb()->screenshot(path, window.x, window.y, window.width, window.height);
}

}  // namespace vireo::testing
