// Shared pieces of the window tests: a sandbox machine (C: a hard disk,
// D: a roomy solid-state drive) that is the profile of this process, the
// stand-in back end that records the telemetry, the skin package the build
// embeds as the toolkit's files, a real model initialised as start-up does,
// the controller that opens the real main window on the offscreen host, and
// helpers that click, type and look like a person would.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/bx_downloader_impl.h"
#include "model/bx_downloader_model.h"
#include "platform/event_loop.h"
#include "platform/processes.h"
#include "platform/resources.h"
#include "report/zk_reporter.h"
#include "standins/standin_fixture.h"
#include "support/backend_process.h"
#include "support/sandbox.h"
#include "support/ui_loop.h"
#include "tasks/ui_dispatcher.h"
#include "ui/bx_downloader_main_frame.h"
#include "ui/bx_image_control.h"
#include "ui/duilib_init.h"
#include "ui/message_box_window.h"
#include "ui/selection_ui.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/control_factory.h"
#include "ui/toolkit/offscreen_window_host.h"
#include "ui/toolkit/resources.h"
#include "support/log_capture.h"
#include "support/reporter_drain.h"
#include "utility/ustring.h"

namespace windows_tests {

using namespace vireo::testing;
using DuiLib::OffscreenWindowHost;

// The pictures of the windows, kept under the build folder for a person to
// look at.
inline std::string picturesFolder() { return std::string(VIREO_BIN_DIR) + "/../artifacts/windows"; }

struct ReportedEvent {
  std::string key;
  std::string reason;  // "failure_reason" or "cancel_reason"; empty when none
  bool operator==(const ReportedEvent&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const ReportedEvent& e) {
  return out << e.key << (e.reason.empty() ? "" : " " + e.reason);
}

// The process's reporter keeps its thread for the whole program; it is
// stopped once, after the last test.
class StopTheReporterAfterTheLastTest : public ::testing::Environment {
 public:
  void TearDown() override { ZKReporter::getInstance()->stop(); }
};
inline ::testing::Environment* const kReporterEnvironment =
    ::testing::AddGlobalTestEnvironment(new StopTheReporterAfterTheLastTest);

class WindowsTest : public ::testing::Test {
 protected:
  static std::vector<SandboxDrive> usualDrives() {
    return {{'C', "\"freeMiB\": 30000, \"ssd\": false"}, {'D', "\"freeMiB\": 90000, \"ssd\": true"}};
  }

  // `profileKeys` adds top-level profile keys (a Windows version), `timeouts`
  // named time-outs ("\"consoleInstallWait\": 300").
  explicit WindowsTest(std::string profileKeys = "", std::vector<SandboxDrive> drives = usualDrives(),
                       const std::string& timeouts = "")
      : sandbox_(std::move(drives)), served_(sandbox_.folder() + "/served") {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    std::filesystem::create_directories(served_);
    backend_ = std::make_unique<BackendProcess>(served_);
    const std::string base = backend_->baseUrl();
    std::string keys = servicesKey(base) + ", \"adapters\": [\"00-1A-2B-3C-4D-5E\"], \"connected\": true" +
                       ", \"timeouts\": {\"environmentCheck\": 10, \"noNetworkRetry\": 10, \"defaultUrlTick\": 60000" +
                       (timeouts.empty() ? "" : ", " + timeouts) + "}";
    if (!profileKeys.empty()) keys += ", " + profileKeys;
    sandbox_.rewriteProfile(keys);
    profile_ = std::make_unique<ProfileScope>(sandbox_);
    UiDispatcher::create();
    skin_setup::prepare(L"", platform::findResource(L"ZIPRES", 129));
    DuiLib::CControlFactory::clearFactories();
    DuiLib::CControlFactory::registerFactory(createInstallerControl);
    OffscreenWindowHost::setComposited(false);
  }

  void SetUp() override { ASSERT_TRUE(backend_->running()); }

  ~WindowsTest() override {
    if (BXDownloaderMainFrame* frame = controller_.mainFrame()) frame->destroyWindow();
    if (BXDownloaderModel* model = BXDownloaderModel::peekInstance()) {
      model->uninit();
      BXDownloaderModel::deleteInstance();
    }
    platform::endProcessesByName(L"varedori.exe", true);
    if (HasFailure()) {
      for (const auto& line : log_.lines()) {
        std::cerr << line.function << ": " << utility::ustring::wideToUtf8(line.message) << "\n";
      }
    }
  }

  // The model as start-up makes it (install folder, reporter, address
  // resolution against the back end).
  BXDownloaderModel& model() {
    BXDownloaderModel* model = BXDownloaderModel::peekInstance();
    if (model) return *model;
    model = BXDownloaderModel::getInstance();
    model->storeLanguageText = [](const std::wstring& id, const std::wstring& text) {
      DuiLib::TextTable::instance().set(id, text);
    };
    model->init(nullptr);
    return *model;
  }

  // The controller's entrance: the real main window, shown, with its
  // environment check started; waits until the check has answered.
  BXDownloaderMainFrame& openMainFrame(bool waitForCheck = true) {
    model();
    EXPECT_TRUE(controller_.entrance());
    BXDownloaderMainFrame* frame = controller_.mainFrame();
    EXPECT_NE(frame, nullptr);
    if (waitForCheck) {
      EXPECT_TRUE(runLoopUntil([this] { return logged("environment checked"); }, 5000));
    }
    return *frame;
  }
  BXDownloaderMainFrame* mainFrame() const { return controller_.mainFrame(); }

  static OffscreenWindowHost* hostOf(DuiLib::CWindowWnd& window) {
    return dynamic_cast<OffscreenWindowHost*>(window.getHost());
  }

  // The topmost visible window of a class, or null.
  template <class T = DuiLib::WindowImplBase>
  static T* topWindow(const std::wstring& className) {
    return dynamic_cast<T*>(DuiLib::CWindowWnd::fromHost(OffscreenWindowHost::find(className)));
  }
  static msg::MessageBoxWindow* messageBox() { return topWindow<msg::MessageBoxWindow>(L"MessageBoxWindow"); }
  static int visibleWindowsOf(const std::wstring& className) {
    int n = 0;
    for (auto* host : OffscreenWindowHost::stack()) n += host->isVisible() && host->params().className == className;
    return n;
  }

  // Clicks the middle of a control, as a person would.
  static void click(DuiLib::WindowImplBase& window, const std::wstring& control) {
    window.getManager().updateLayout();
    DuiLib::CControlUI* c = window.findControl(control);
    ASSERT_NE(c, nullptr) << utility::ustring::wideToUtf8(control);
    ASSERT_TRUE(c->isVisible()) << utility::ustring::wideToUtf8(control);
    const RECT r = c->getPos();
    hostOf(window)->click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The button of a message box that reads `text`.
  static msg::CSelectionUI* boxButton(msg::MessageBoxWindow& box, const std::wstring& text) {
    auto* bar = box.findControl<DuiLib::CContainerUI>(L"bottombar");
    for (int i = 0; bar && i < bar->getCount(); ++i) {
      auto* button = dynamic_cast<msg::CSelectionUI*>(bar->getItemAt(i));
      if (button && button->getText() == text) return button;
    }
    return nullptr;
  }
  static void clickButton(msg::MessageBoxWindow& box, const std::wstring& text) {
    box.getManager().updateLayout();
    msg::CSelectionUI* button = boxButton(box, text);
    ASSERT_NE(button, nullptr) << utility::ustring::wideToUtf8(text);
    const RECT r = button->getPos();
    hostOf(box)->click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The texts of a message box's buttons, in display order.
  static std::vector<std::wstring> buttonTexts(msg::MessageBoxWindow& box) {
    std::vector<std::wstring> texts;
    auto* bar = box.findControl<DuiLib::CContainerUI>(L"bottombar");
    for (int i = 0; bar && i < bar->getCount(); ++i) {
      if (auto* button = dynamic_cast<msg::CSelectionUI*>(bar->getItemAt(i))) texts.push_back(button->getText());
    }
    return texts;
  }

  static bool runLoopUntil(const std::function<bool()>& done, std::uint32_t limitMs = 5000) {
    return vireo::testing::runLoopUntil(done, limitMs);
  }
  // Lets posted work (layouts, closes) run.
  static void settle() {
    int rounds = 0;
    vireo::testing::runLoopUntil([&] { return ++rounds > 3; }, 300);
  }
  // Runs the loop until something ends it (the quit message); false when it
  // still runs after the limit.
  static bool runUntilQuit(std::uint32_t limitMs = 3000) {
    platform::EventLoop& loop = platform::uiLoop();
    bool timedOut = false;
    platform::WindowId timer = loop.createWindow([&](UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == WM_TIMER) {
        timedOut = true;
        loop.quit(0);
      }
      return 0;
    });
    loop.setTimer(timer, 1, limitMs);
    loop.run();
    loop.destroyWindow(timer);
    return !timedOut;
  }

  // How many log lines contain `needle` (the log is never cleared: the
  // reporter's drain counts its lines).
  size_t loggedCount(const std::string& needle) const {
    size_t n = 0;
    for (const auto& line : log_.lines()) {
      n += utility::ustring::wideToUtf8(line.message).find(needle) != std::string::npos;
    }
    return n;
  }
  bool logged(const std::string& needle) const { return loggedCount(needle) > 0; }

  // What the reporter sent, once everything queued has been uploaded.
  std::vector<ReportedEvent> reportedEvents() {
    const size_t uploads = drainReporter(log_);
    std::vector<ReportedEvent> events;
    for (const std::string& line : backend_->waitForRecordLines(uploads)) {
      rapidjson::Document upload;
      upload.Parse(line.c_str());
      if (!upload.IsObject() || !upload.HasMember("body") || !upload["body"].IsArray()) continue;
      for (const auto& event : upload["body"].GetArray()) {
        ReportedEvent e{event["eventKey"].GetString(), ""};
        const auto& properties = event["properties"];
        for (const char* reason : {"failure_reason", "cancel_reason"}) {
          if (properties.HasMember(reason)) e.reason = properties[reason].GetString();
        }
        events.push_back(e);
      }
    }
    return events;
  }
  std::vector<ReportedEvent> reported(const std::string& key) {
    std::vector<ReportedEvent> out;
    for (const auto& e : reportedEvents()) {
      if (e.key == key) out.push_back(e);
    }
    return out;
  }

  // The addresses the installer asked the desktop to open (recorded in the
  // sandbox under a profile).
  std::string openedAddresses() const {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_.folder())) {
      if (entry.path().filename().string().find("opened") != std::string::npos && entry.is_regular_file()) {
        all += readHostFile(entry.path().string());
      }
    }
    return all;
  }

  // Keeps a picture of the window for a person to look at.
  static void keepPicture(DuiLib::CWindowWnd& window, const std::string& name) {
    std::filesystem::create_directories(picturesFolder());
    hostOf(window)->renderToPng(picturesFolder() + "/" + name + ".png");
  }

  vireo::testing::LogCapture log_;
  Sandbox sandbox_;
  std::string served_;
  std::unique_ptr<BackendProcess> backend_;
  std::unique_ptr<ProfileScope> profile_;
  BXDownloaderImpl controller_;
};

}  // namespace windows_tests
