// Shared pieces of the toolkit tests: a skin in memory plugged in as the
// toolkit's file source, pictures made on the fly, a window class whose
// layout and notify rows a test chooses, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "support/ui_loop.h"
#include "ui/image/png_codec.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/offscreen_window_host.h"
#include "ui/toolkit/palette.h"
#include "ui/toolkit/resources.h"
#include "ui/toolkit/window_impl_base.h"

namespace toolkit_tests {

class MemorySkin : public DuiLib::FileSource {
 public:
  std::optional<std::string> read(const std::wstring& name) const override {
    std::wstring key = DuiLib::normalizeSkinName(name);
    auto it = files.find(key);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::wstring, std::string> files;
};

// A solid picture, or one whose pixel colour a function gives.
inline std::string pngOf(std::uint32_t w, std::uint32_t h, const std::function<std::uint32_t(int, int)>& argbAt) {
  image::Bitmap b;
  b.width = w;
  b.height = h;
  b.rgba.resize(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t c = argbAt(static_cast<int>(x), static_cast<int>(y));
      std::uint8_t* p = &b.rgba[(std::size_t{y} * w + x) * 4];
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      p[3] = c >> 24;
    }
  }
  std::string bytes;
  image::encodePng(b, bytes);
  return bytes;
}

// 0xAARRGGBB of a pixel.
inline std::uint32_t pixel(const image::Bitmap& b, int x, int y) {
  if (x < 0 || y < 0 || x >= static_cast<int>(b.width) || y >= static_cast<int>(b.height)) return 0;
  const std::uint8_t* p = &b.rgba[(std::size_t(y) * b.width + x) * 4];
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Where test pictures go for a person to look at: $VIREO_TOOLKIT_SHOTS, or
// nowhere.
inline void keepPicture(DuiLib::OffscreenWindowHost* host, const std::string& name) {
  if (const char* dir = std::getenv("VIREO_TOOLKIT_SHOTS")) host->renderToPng(std::string(dir) + "/" + name + ".png");
}

// A window of the test's choosing: its layout file, its notify rows, and a
// record of what reached it.
class TestWindow : public DuiLib::WindowImplBase {
 public:
  explicit TestWindow(std::wstring layout, std::vector<Row> rows = {}, std::wstring className = L"TestWindow")
      : layout_(std::move(layout)), className_(std::move(className)) {
    if (!rows.empty()) addNotifyTable(std::move(rows));
  }
  ~TestWindow() override {
    if (deleted) *deleted = true;
  }

  DuiLib::OffscreenWindowHost* host() const { return dynamic_cast<DuiLib::OffscreenWindowHost*>(getHost()); }
  // Creates (hidden) and shows the window; false when the creation failed.
  bool open(HWND parent = 0, UINT exStyle = 0) {
    if (!create(parent, L"", WS_POPUP, exStyle)) return false;
    centerWindow();
    showWindow(true, true);
    return true;
  }
  using WindowImplBase::paintManager_;

  std::vector<std::wstring> notifications;  // "type:name"
  std::vector<UINT> messages;
  std::vector<WPARAM> timers;
  std::function<void()> onInit;
  std::function<DuiLib::CControlUI*(const std::wstring&)> factory;
  bool* deleted = nullptr;
  bool deleteOnFinal = false;
  bool finalCalled = false;

 protected:
  std::wstring getSkinFile() const override { return layout_; }
  std::wstring getWindowClassName() const override { return className_; }
  void initWindow() override {
    if (onInit) onInit();
  }
  void notify(DuiLib::TNotifyUI& msg) override {
    notifications.push_back(msg.type + L":" + (msg.sender ? msg.sender->getName() : L""));
    WindowImplBase::notify(msg);
  }
  DuiLib::CControlUI* createControl(const std::wstring& className) override {
    return factory ? factory(className) : nullptr;
  }
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    messages.push_back(message);
    if (message == WM_TIMER) timers.push_back(wParam);
    return WindowImplBase::handleMessage(message, wParam, lParam);
  }
  void onFinalMessage(HWND) override {
    finalCalled = true;
    if (deleteOnFinal) delete this;
  }

 private:
  std::wstring layout_;
  std::wstring className_;
};

// Every test gets a fresh skin in memory, an empty text table and caches.
class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's thread is the UI thread, as the installer's main thread is.
    platform::createUiLoop();
    skin = std::make_shared<MemorySkin>();
    DuiLib::setFileSource(skin);
    DuiLib::TextTable::instance().clear();
    DuiLib::ImageCache::instance().clear();
    DuiLib::Palette::reload();
  }
  void TearDown() override {
    DuiLib::setFileSource(nullptr);
    DuiLib::ImageCache::instance().clear();
  }
  void addFile(const std::wstring& name, const std::string& bytes) { skin->files[name] = bytes; }
  // A layout file of a <Window> with these attributes around `body`.
  void addLayout(const std::wstring& name, const std::string& windowAttributes, const std::string& body) {
    addFile(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Window " + windowAttributes + ">" + body + "</Window>");
  }
  // Runs the UI loop until `done` holds (1 s at most).
  static bool runUntil(const std::function<bool()>& done) { return vireo::testing::runLoopUntil(done, 1000); }
  // Lets posted work (layout, closes) run.
  static void settle() {
    int rounds = 0;
    vireo::testing::runLoopUntil([&] { return ++rounds > 2; }, 200);
  }

  std::shared_ptr<MemorySkin> skin;
};

}  // namespace toolkit_tests
