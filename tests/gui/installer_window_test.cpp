// The real installer on an Xvfb of the test's own, looked at and driven as a
// person would: its main window, a second copy started meanwhile, leaving
// before the installation through the exit box, and no display at all.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "ipc/child_process.h"
#include "support/driving/installation_stage.h"
#include "support/driving/installer_driver.h"
#include "x11_close_request.h"

namespace {

using namespace vireo::testing;

// A path relative to the sandbox; the second-copy test starts a file of the same name from another
// folder.
constexpr const char* kInstallerFile = "Downloads/vireo9_com.example.game_20391_1.run";

class InstallerWindowTest : public ::testing::Test {
 protected:
  // Each test gets a fresh stage and stops here if the stage could not be prepared.
  void SetUp() override { ASSERT_TRUE(stage_.ready()); }

  std::unique_ptr<InstallerProcess> start(std::vector<std::string> environment = {},
                                          const std::string& file = kInstallerFile) {
    auto installer = std::make_unique<InstallerProcess>(stage_.sandbox(), file, std::move(environment));
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros only work in functions that
    // return void.
    EXPECT_TRUE(installer->start());
    return installer;
  }

  // The events the analytics stand-in received: "key reason" each.
  std::vector<std::string> receivedEvents() {
    // Parses each recorded upload as JSON and skips any that is not an object with an array
    // "body"; each event becomes its eventKey plus any cancel_reason or failure_reason value, for
    // example "user_cancel normal".
    std::vector<std::string> events;
    for (const std::string& line : stage_.backend().recordLines()) {
      rapidjson::Document upload;
      upload.Parse(line.c_str());
      if (!upload.IsObject() || !upload.HasMember("body") || !upload["body"].IsArray()) continue;
      for (const auto& event : upload["body"].GetArray()) {
        std::string text = event["eventKey"].GetString();
        const auto& properties = event["properties"];
        for (const char* reason : {"cancel_reason", "failure_reason"}) {
          if (properties.HasMember(reason)) text += std::string(" ") + properties[reason].GetString();
        }
        events.push_back(text);
      }
    }
    return events;
  }

  // HTTPS is off for this stage, and the timeouts text is handed to it as a raw JSON fragment.
  InstallationStage stage_{{.https = false, .timeouts = "\"environmentCheck\": 50"}};
};

TEST_F(InstallerWindowTest, TheMainWindowMapsCentredUndecoratedAndTitled) {
  auto installer = start();
  InstallerDriver driver(*installer);
  ASSERT_TRUE(driver.waitUntilReady());
  auto window = driver.mainWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->width, 640);
  EXPECT_EQ(window->height, 400);
  // Centred on the 1024 x 768 screen: (1024 - 640) / 2 = 192 and (768 - 400) / 2 = 184.
  EXPECT_EQ(window->x, (1024 - 640) / 2);
  EXPECT_EQ(window->y, (768 - 400) / 2);
  EXPECT_EQ(windowTitle(driver.display(), window->id), "拓岚模拟器");
  EXPECT_NE(windowProperty(driver.display(), window->id, "_MOTIF_WM_HINTS").find("0x2, 0x0, 0x0"), std::string::npos)
      << "no decorations";
  EXPECT_EQ(installer->xvfb()->pixel(window->x + 320, window->y + 20), 0x36363Du) << "the title bar";
  EXPECT_EQ(installer->xvfb()->pixel(window->x, window->y), 0x000000u) << "a rounded corner";
  // The screenshot is saved under the gui folder for people to look at; the test only checks that
  // it was written.
  EXPECT_TRUE(driver.screenshot(*window, screenshotFolder("gui") + "/main-window.png"));
  installer->terminate();
  EXPECT_EQ(installer->wait(), 0);
}

TEST_F(InstallerWindowTest, ASecondCopyEndsWithoutAWindowAndRaisesTheFirst) {
  auto first = start();
  InstallerDriver driver(*first);
  ASSERT_TRUE(driver.waitUntilReady());
  const auto window = driver.mainWindow();
  ASSERT_TRUE(window);
  // Another program's window covers the installer.
  ChildProcess cover({std::string(VIREO_BIN_DIR) + "/toolkit-gtk-probe", "--bare", "700", "500"},
                     first->displayEnvironment());
  // The bare probe window opens after the installer's, which is why the assertion below expects it
  // to be stacked above.
  auto covering = waitForWindow(first->displayEnvironment(), cover.pid(), 700, 500);
  ASSERT_TRUE(covering);
  // True only when both ids appear in stackingOrder and `upper` comes later in the list than
  // `lower`.
  auto above = [&](const std::string& upper, const std::string& lower) {
    const auto order = stackingOrder(driver.display());
    const auto u = std::find(order.begin(), order.end(), upper), l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
  };
  ASSERT_TRUE(above(covering->id, window->id));

  auto second = start(first->displayEnvironment(), "Downloads/copy2/vireo9_com.example.game_20391_1.run");
  // The second copy must exit 0 within 20 seconds without ever showing a window.
  EXPECT_EQ(second->wait(std::chrono::seconds(20)), 0);
  EXPECT_TRUE(visibleWindowsOf(driver.display(), second->pid()).empty());
  // The raise is checked only after the first copy logs this IPC message, and then polled for up
  // to 50 × 50 ms = 2.5 s.
  ASSERT_TRUE(first->waitForLog("onHandleWindowIPC, msg = 11123"));
  bool raised = false;
  for (int i = 0; i < 50 && !raised; ++i) {
    raised = above(window->id, covering->id);
    if (!raised) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(raised) << "the first copy's window came to the front";
  first->terminate();
  EXPECT_EQ(first->wait(), 0);
}

TEST_F(InstallerWindowTest, LeavingBeforeTheInstallationAsksAndReportsNormal) {
  auto installer = start();
  InstallerDriver driver(*installer);
  ASSERT_TRUE(driver.waitUntilReady());
  // Clicking closebtn before installing opens the downloaderbox.xml dialog.
  ASSERT_TRUE(driver.clickMainControl(L"closebtn"));
  // "取消" goes back to the installer; the window manager's close (Alt+F4)
  // asks again.
  ASSERT_TRUE(driver.clickDialogControl(L"downloaderbox.xml", L"btnRight"));
  const auto window = driver.mainWindow();
  ASSERT_TRUE(window);
  // Waits up to 2.5 s for the dialog to go away, so the close request below reaches the main
  // window.
  for (int i = 0; i < 50 && visibleWindowsOf(driver.display(), installer->pid()).size() > 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The window id from mainWindow is read in decimal here, since stoul is called without a base.
  ASSERT_TRUE(sendCloseRequest(driver.display()[0].substr(8), std::stoul(window->id)));
  ASSERT_TRUE(driver.clickDialogControl(L"downloaderbox.xml", L"btnLeft"));  // 确定
  // Confirming with btnLeft must end the installer with code 0 within 20 seconds.
  EXPECT_EQ(installer->wait(std::chrono::seconds(20)), 0);
  const std::vector<std::string> events = receivedEvents();
  // The record must hold exactly one "user_cancel normal" event and no event whose key starts with
  // download_fail.
  EXPECT_EQ(std::count(events.begin(), events.end(), "user_cancel normal"), 1);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("download_fail", 0) == 0; }),
            0);
}

TEST_F(InstallerWindowTest, WithoutADisplayTheInstallerSaysSoAndFails) {
  // With empty DISPLAY and WAYLAND_DISPLAY, the installer must exit with code 3, name DISPLAY on
  // its error output, and write the no-display line to its log within 2 seconds.
  auto installer = start({"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(installer->wait(std::chrono::seconds(20)), 3);
  const std::string said = installer->standardError();
  EXPECT_NE(said.find("DISPLAY"), std::string::npos) << said;
  EXPECT_TRUE(installer->waitForLog("no display: the installer's window cannot be shown", std::chrono::seconds(2)));
}

}  // namespace
