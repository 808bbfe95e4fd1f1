// Every window of the installer rendered to a picture under the build
// folder (artifacts/windows/), for a person to look at: the main window's
// pages, the dialogs and the message boxes of the installation's moments.
#include <filesystem>

#include "ui/downloader_box.h"
#include "ui/downloader_error_box.h"
#include "ui/zk_shadow_bg_frame.h"
#include "ui/toolkit/offscreen_folder_chooser.h"
#include "ui/zk_to32_player_frame.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

class WindowPicturesTest : public WindowsTest {
 protected:
  explicit WindowPicturesTest(std::string profileKeys = "") : WindowsTest(std::move(profileKeys)) {}
  // Lets posted work run first so the picture shows the laid-out window, then fails the check when
  // the written PNG is 1000 bytes or smaller.
  void keep(DuiLib::CWindowWnd& window, const std::string& name) {
    settle();
    keepPicture(window, name);
    const std::string file = picturesFolder() + "/" + name + ".png";
    EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
  }
};

TEST_F(WindowPicturesTest, TheMainWindowsPages) {
  BXDownloaderMainFrame& frame = openMainFrame();
  keep(frame, "main-0-setup");
  click(frame, L"userdefinitionBtn");
  keep(frame, "main-0-setup-custom");
  // The path edit is emptied and typed into, and the focus is taken away before the next click;
  // the picture after that click is the one named for an invalid folder.
  frame.setControlText(L"pathedit", L"");
  click(frame, L"pathedit");
  hostOf(frame)->typeText(L"Q:\\不存在");
  hostOf(frame)->setWindowFocus(false);
  click(frame, L"acceptprotocolopt");
  keep(frame, "main-0-setup-invalid-folder");
  click(frame, L"acceptprotocolopt");
  // A folder on D:, the sandbox's roomy solid-state drive, replaces the typed one before
  // installing.
  frame.applyInstallPath(L"D:\\");
  click(frame, L"installnowbtn");
  PlayerAddress address;
  address.versionShow = L"9.1";
  model().setPlayerAddress(address);
  // Waits up to 2000 ms for the title to change from its first text; the result is not checked, so
  // the test carries on after the limit either way.
  runLoopUntil([&] { return frame.getControlText(L"titlename") != L"拓岚模拟器"; }, 2000);
  frame.onDownloadProgress(48, 524288000, 1073741824);
  keep(frame, "main-1-download");
  frame.onDownloadSucceeded();
  for (int i = 0; i < 12; ++i) frame.stepInstallProgress();
  keep(frame, "main-1-install");
  frame.onInstallFinished(true);
  keep(frame, "main-3-finish");
}

// Each picture of a box is followed by a click on its btnRight and a settle, so that click's
// posted work runs before the next box is shown.
TEST_F(WindowPicturesTest, TheDialogs) {
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"closebtn");
  keep(*frame.exitBox(), "box-exit-before-download");
  click(*frame.exitBox(), L"btnRight");
  settle();
  // Shows the exit box for the downloading state directly, without a download having started.
  frame.showExitBox(kStateDownloading);
  keep(*frame.exitBox(), "box-exit-downloading");
  click(*frame.exitBox(), L"btnRight");
  settle();
  frame.onDownloadFailed();
  keep(*frame.errorBox(), "box-download-failure");
  frame.showTo32PlayerFrame();
  for (int i = 0; i < 5; ++i) frame.to32Frame()->tick();
  keep(*frame.to32Frame(), "box-32-bit-switch");
}

// messageBox() finds the topmost visible message box, so each box is destroyed before the next is
// raised; otherwise the next picture could find the previous box.
TEST_F(WindowPicturesTest, TheMessageBoxes) {
  BXDownloaderMainFrame& frame = openMainFrame();
  frame.onEnvironmentResult(true);
  keep(*messageBox(), "message-running-emulator");
  messageBox()->destroyWindow();
  // The controller is handed a window IPC message directly; the picture after it is named for the
  // install error.
  controller_.onHandleWindowIPC(11124, 5, 0);
  keep(*messageBox(), "message-install-error");
  messageBox()->destroyWindow();
  frame.onNetworkUnavailable();
  keep(*messageBox(), "message-no-network");
  messageBox()->destroyWindow();
  click(frame, L"userdefinitionBtn");
  click(frame, L"browsebtn");
  // C: is the sandbox's hard disk rather than a solid-state drive, and the box pictured after this
  // answer is the SSD advice.
  DuiLib::OffscreenFolderChooser::openOne()->answer(L"C:\\Games");
  keep(*messageBox(), "message-ssd-advice");
}

class CompositedPicturesTest : public WindowPicturesTest {
 protected:
  // Runs after the WindowsTest constructor, which sets composited to false, so this true is the
  // one in force; the destructor sets it back to false for later tests.
  CompositedPicturesTest() { OffscreenWindowHost::setComposited(true); }
  ~CompositedPicturesTest() override { OffscreenWindowHost::setComposited(false); }
};

TEST_F(CompositedPicturesTest, TheShadow) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // A fatal check, so the test stops here rather than dereferencing a null shadow frame.
  ASSERT_NE(frame.shadowFrame(), nullptr);
  keep(*frame.shadowFrame(), "shadow");
}

class WindowsXpPicturesTest : public WindowPicturesTest {
 protected:
  // These keys are appended to the sandbox profile by the WindowsTest constructor: Windows 5.1,
  // build 2600, 32-bit.
  WindowsXpPicturesTest()
      : WindowPicturesTest(R"("windows": {"major": 5, "minor": 1, "build": 2600, "is64Bit": false})") {}
};

TEST_F(WindowsXpPicturesTest, TheOlderLayoutBehindItsNotice) {
  // Passing false skips the wait for "environment checked" before both pictures are taken.
  BXDownloaderMainFrame& frame = openMainFrame(false);
  keep(frame, "main-xp");
  keep(*messageBox(), "message-old-windows");
}

}  // namespace
}  // namespace windows_tests
