// Drives the real installer's windows on its own Xvfb as a person would:
// waits for the main window and the end of its environment check, clicks
// the controls where the real layouts put them (control_places.h), and takes
// an installation to its end.
//
//   InstallerProcess installer(sandbox, "Downloads/vireo9_com.example.game_20391_1.run");
//   installer.start();
//   InstallerDriver driver(installer);
//   ASSERT_TRUE(driver.pressInstall());
//   EXPECT_EQ(driver.finishInstallation(), 0);
//
// Synchronisation is on windows and log lines, never on fixed sleeps alone.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/driving/control_places.h"
#include "support/installer_process.h"
#include "support/x11_desktop.h"

namespace vireo::testing {

class InstallerDriver {
 public:
  explicit InstallerDriver(InstallerProcess& installer);

  // The main window (640 x 400) once it is shown.
  std::optional<WindowGeometry> mainWindow(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Waits for the main window and for the environment check's answer (the
  // install button shows then).
  bool waitUntilReady(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Clicks a control of the main window (after `prepare` for its place).
  bool clickMainControl(const std::wstring& name, const LayoutPreparation& prepare = {}) const;
  // Waits for the environment check and presses the install button.
  bool pressInstall() const;

  // Clicks a control of a dialog of `layout` once the installer shows a
  // window of that layout's size.
  bool clickDialogControl(const std::wstring& layout, const std::wstring& control, bool last = false,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Clicks button `index` of the message box with these texts once shown.
  bool clickMessageBoxButton(const std::wstring& title, const std::wstring& content,
                             const std::vector<std::wstring>& buttons, int primary, int index,
                             std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // Takes a started installation to its end as a person who wants the
  // emulator does: on the finish page "立即体验"; after a failed download
  // the failure box's exit; after the full installer's error the box's
  // "取消"; on a frozen progress page the close button. The exit code, or
  // -2 when it did not end within the limit (it is then killed).
  int finishInstallation(std::chrono::milliseconds limit = std::chrono::seconds(90));

  // Waits until the control of the main window (placed after `prepare`) is
  // painted with light ink (text or a light button): for a picture that
  // shows what the window shows, not the moment before its paint.
  bool waitForInk(const std::wstring& name, const LayoutPreparation& prepare = {},
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // Waits until the installer shows a window of this size.
  std::optional<WindowGeometry> windowOfSize(int width, int height,
                                             std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  // Waits until the log holds `count` lines containing `needle`.
  bool waitForLogCount(const std::string& needle, std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  std::size_t logCount(const std::string& needle) const;

  // A picture of the screen's part that shows the window (PNG).
  bool screenshot(const WindowGeometry& window, const std::string& path) const;
  const DisplayEnvironment& display() const { return display_; }

 private:
  bool clickWhenShown(const ControlPlace& place, std::chrono::milliseconds limit) const;

  InstallerProcess& installer_;
  DisplayEnvironment display_;
};

// Where tests keep the screenshots of the real program: artifacts/<folder>
// under the build folder.
std::string screenshotFolder(const std::string& folder);

}  // namespace vireo::testing
