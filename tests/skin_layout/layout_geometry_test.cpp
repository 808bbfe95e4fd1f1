// The skin's layouts built by the toolkit, read back control by control:
// every window is opened through the offscreen host from the package the
// program carries, in the states the installer shows it in, and the
// rectangles, fonts, colours and texts its code relies on are compared with
// a table.
//
// Coordinates. The toolkit places a floating control relative to its
// parent's top-left corner, so a position written in a layout means
// "within the parent", and the table states window coordinates:
// - The main window's branding ("backgroundImage", "maskLayerControl",
//   "iconControl", "nameLabel") floats over the whole 640 x 400 window, so
//   its positions are window coordinates: the 96 x 96 icon at 272,90 is
//   centred on the 640-wide window, the name sits at y 200.
// - The set-up page's floating "installnowbtn" (160 x 42 at 240,230) and
//   "preReadyLabel" (640 x 42 at 0,296), and the finish page's
//   "tastenowbtn", are controls of their page, which starts under the
//   40-pixel title bar: at window coordinates they would be at y 230 and
//   296, and the install button would cover the lower half of the name
//   (y 200 in the window, 24-pixel font). Page coordinates put the button
//   40 pixels under the name and the preparing label on the line of the
//   agreement, which replaces it once the environment check has answered.
//   Horizontally both readings agree (the page is as wide as the window).
// - The failure box's "browserBtn" (80 x 32 at 212,50) floats in the
//   content area below the title bar (window 16,50), where the second line
//   of the message with "点击前往" is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "preview_scenes.h"
#include "skin_setup.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/label_ui.h"
#include "utility/ustring.h"

namespace {

using skin_preview::PreviewWindow;

constexpr int kAny = INT_MIN;

class SkinLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skin_preview::SkinSetupResult setup = skin_preview::prepareSkin({});
    ASSERT_TRUE(setup.ok) << setup.error;
  }
  void TearDown() override {
    for (auto& [picture, window] : windows_) window->destroyWindow();
  }

  // The window of a preview scene, opened once per test.
  PreviewWindow* scene(const std::string& picture) {
    auto open = windows_.find(picture);
    if (open != windows_.end()) return open->second.get();
    for (const skin_preview::Scene& s : skin_preview::allScenes()) {
      if (s.picture != picture) continue;
      std::unique_ptr<PreviewWindow> window = skin_preview::openScene(s);
      if (!window) return nullptr;
      return (windows_[picture] = std::move(window)).get();
    }
    return nullptr;
  }

  // "name" is the control, "^name" its parent (the unnamed bars).
  static DuiLib::CControlUI* control(PreviewWindow* window, const std::wstring& name) {
    if (!name.empty() && name[0] == L'^') {
      DuiLib::CControlUI* child = window->findControl(name.substr(1));
      return child ? child->getParent() : nullptr;
    }
    return window->findControl(name);
  }

  std::map<std::string, std::unique_ptr<PreviewWindow>> windows_;
};

struct Geometry {
  const char* scene;
  std::wstring control;  // empty: the window itself
  int x, y, width, height;  // window coordinates; kAny: not given
};

TEST_F(SkinLayoutTest, WindowsAndControlsHaveTheirSizesAndPositions) {
  const Geometry table[] = {
      // The main window, its branding and its title bar.
      {"mainframe-0-setup.png", L"", kAny, kAny, 640, 400},
      {"mainframe-0-setup.png", L"backgroundImage", 0, 0, 640, 400},
      {"mainframe-0-setup.png", L"iconControl", 272, 90, 96, 96},
      {"mainframe-0-setup.png", L"nameLabel", 0, 200, 640, kAny},
      {"mainframe-0-setup.png", L"^titlename", 0, 0, 640, 40},
      {"mainframe-0-setup.png", L"maintab", 0, 40, 640, 360},
      // The set-up page (page coordinates + 40).
      {"mainframe-0-setup.png", L"installnowbtn", 240, 270, 160, 42},
      {"mainframe-0-preparing.png", L"preReadyLabel", 0, 336, 640, 42},
      {"mainframe-0-setup.png", L"spaceDefineControl", 0, kAny, 640, 10},
      {"mainframe-0-setup.png", L"protocoleLayout", kAny, 339, kAny, 36},
      // The custom panel open: 44 pixels taller, the panel in the spacer's place.
      {"mainframe-0-custom.png", L"", kAny, kAny, 640, 444},
      {"mainframe-0-custom.png", L"userdefinitionsui", 0, 375, 640, 54},
      {"mainframe-0-custom.png", L"protocoleLayout", kAny, 339, kAny, 36},
      {"mainframe-0-custom.png", L"installnowbtn", 240, 270, 160, 42},
      // The download and finish pages.
      {"mainframe-1-download.png", L"installprogressbar", kAny, kAny, kAny, 8},
      {"mainframe-3-finish.png", L"tastenowbtn", 240, 270, 160, 42},
      // The older arrangement.
      {"mainframe_xp-0-setup.png", L"", kAny, kAny, 656, 428},
      {"mainframe_xp-1-licence.png", L"confirmprotocolbtn", kAny, kAny, 108, 32},
      // The boxes: the panel 16 pixels in, a 34-pixel title bar.
      {"downloaderbox.png", L"", kAny, kAny, 436, 220},
      {"downloaderbox.png", L"^titlelabel", 16, 16, 400, 34},
      {"downloaderbox.png", L"descriptlabel", 46, kAny, 340, 20},
      {"downloaderbox.png", L"bottombar", 16, kAny, 400, 52},
      {"downloaderErrorBox.png", L"", kAny, kAny, 436, 240},
      {"downloaderErrorBox.png", L"^titlelabel", 16, 16, 400, 34},
      {"downloaderErrorBox.png", L"browserBtn", 16 + 212, 50 + 50, 80, 32},
      {"downloaderErrorBox.png", L"descriptlabel", 46, kAny, 340, kAny},
      {"messagebox.png", L"", kAny, kAny, 436, 220},
      {"messagebox.png", L"rootLayout", 16, 16, 400, 184},
      {"messagebox.png", L"^titlelabel", 16, 16, 400, 34},
      {"messagebox.png", L"descriptlabel", kAny, kAny, 340, kAny},
      {"messagebox.png", L"bottombar", 16, 148, 400, 52},
      // A content text of two extra rows makes the box 40 pixels taller.
      {"messagebox-long.png", L"", kAny, kAny, 436, 260},
      {"messagebox-long.png", L"rootLayout", 16, 16, 400, 224},
      {"xml_shadowframe.png", L"", kAny, kAny, 900, 680},
      {"xml_shadowframe.png", L"contentLayout", 48, 40, 804, 584},
      {"xml_to32player.png", L"", kAny, kAny, 436, 266},
      {"xml_to32player.png", L"^titlelabel", 16, 16, 400, 34},
      {"xml_to32player.png", L"msgiconimage", 192, kAny, 48, 48},
  };
  for (const Geometry& row : table) {
    SCOPED_TRACE(std::string(row.scene) + " " + utility::ustring::wideToUtf8(row.control));
    PreviewWindow* window = scene(row.scene);
    ASSERT_NE(window, nullptr);
    RECT rc;
    if (row.control.empty()) {
      rc = window->getWindowRect();
      rc = RECT{0, 0, rc.right - rc.left, rc.bottom - rc.top};
    } else {
      DuiLib::CControlUI* c = control(window, row.control);
      ASSERT_NE(c, nullptr) << "no such control";
      EXPECT_TRUE(c->isVisible());
      rc = c->getPos();
    }
    if (row.x != kAny) {
      EXPECT_EQ(rc.left, row.x) << "left";
    }
    if (row.y != kAny) {
      EXPECT_EQ(rc.top, row.y) << "top";
    }
    if (row.width != kAny) {
      EXPECT_EQ(rc.right - rc.left, row.width) << "width";
    }
    if (row.height != kAny) {
      EXPECT_EQ(rc.bottom - rc.top, row.height) << "height";
    }
  }
}

// What the windows' code leaves to the layout: fonts, colours and texts
// ("@" texts resolved in Chinese), and the sizes of controls that start
// hidden.
struct Look {
  const char* scene;
  std::wstring control;
  int font = kAny;
  DuiLib::UiColor textColor = 0;  // 0: not given
  DuiLib::UiColor bkColor = 0;
  std::wstring text = {};     // empty: not given
  std::wstring tooltip = {};  // empty: not given
  int fixedWidth = kAny, fixedHeight = kAny;
};

TEST_F(SkinLayoutTest, FontsColoursAndTextsAreThoseTheWindowsExpect) {
  constexpr DuiLib::UiColor kWhite = 0xFFFFFFFF, kTitleBar = 0xFF36363D, kContent = 0xFF28282E;
  const Look table[] = {
      {"mainframe-0-preparing.png", L"nameLabel", 6, kWhite, 0, L"拓岚模拟器9"},
      {"mainframe-0-preparing.png", L"titlename", 1, kWhite},
      {"mainframe-0-preparing.png", L"^titlename", kAny, 0, kTitleBar},
      {"mainframe-0-preparing.png", L"minbtn", kAny, 0, 0, L"", L"最小化"},
      {"mainframe-0-preparing.png", L"closebtn", kAny, 0, 0, L"", L"关闭"},
      {"mainframe-0-preparing.png", L"preReadyLabel", kAny, 0, 0, L"正在准备安装环境 ..."},
      {"mainframe-0-preparing.png", L"acceptprotocolopt", kAny, 0, 0, L"已阅读并同意"},
      {"mainframe-0-preparing.png", L"protocollinkbtn", kAny, 0, 0, L"<u #5B9CFF>《许可协议》</u>"},
      {"mainframe-0-preparing.png", L"userdefinitionBtn", kAny, 0, 0, L"自定义选项"},
      {"mainframe-0-preparing.png", L"backBtn", kAny, 0, 0, L"自定义选项"},
      {"mainframe-0-preparing.png", L"browsebtn", kAny, 0, 0, L"浏览"},
      {"mainframe-0-preparing.png", L"errorpathnoticeui", kAny, 0, 0, L"请选择正确的安装路径"},
      {"mainframe-0-preparing.png", L"userdefinitionsui", kAny, 0, 0, L"", L"", kAny, 54},
      {"mainframe-0-preparing.png", L"installnowbtn", kAny, 0, 0, L"一键安装"},
      {"mainframe-3-finish.png", L"tastenowbtn", kAny, 0, 0, L"立即体验"},
      {"downloaderbox.png", L"titlelabel", kAny, 0, 0, L"提示"},
      {"downloaderbox.png", L"^titlelabel", kAny, 0, kTitleBar},
      {"downloaderbox.png", L"^bottombar", kAny, 0, kContent},
      {"downloaderbox.png", L"descriptlabel", kAny, 0, 0, L"确定退出安装程序吗？"},
      {"downloaderbox.png", L"btnLeft", kAny, 0, 0, L"确定"},
      {"downloaderbox.png", L"btnRight", kAny, 0, 0, L"取消"},
      {"downloaderbox.png", L"btnSure", kAny, 0, 0, L"确定"},
      {"downloaderErrorBox.png", L"titlelabel", kAny, 0, 0, L"提示"},
      {"downloaderErrorBox.png", L"tryBtn", kAny, 0, 0, L"重试"},
      {"downloaderErrorBox.png", L"^browserBtn", kAny, 0, kContent},
      {"messagebox.png", L"titlelabel", kAny, 0, 0, L"提示"},
      {"messagebox.png", L"^titlelabel", kAny, 0, kTitleBar},
      {"messagebox.png", L"^bottombar", kAny, 0, kContent},
      {"messagebox.png", L"msgiconimage", kAny, 0, 0, L"", L"", 48, 48},
      {"xml_to32player.png", L"closebtn", kAny, 0, 0, L"", L"关闭"},
      {"xml_to32player.png", L"descriptlabel", kAny, 0, 0, L"正在切换为 32 位操作系统的兼容版本"},
      {"xml_to32player.png", L"^titlelabel", kAny, 0, kTitleBar},
  };
  for (const Look& row : table) {
    SCOPED_TRACE(std::string(row.scene) + " " + utility::ustring::wideToUtf8(row.control));
    PreviewWindow* window = scene(row.scene);
    ASSERT_NE(window, nullptr);
    DuiLib::CControlUI* c = control(window, row.control);
    ASSERT_NE(c, nullptr) << "no such control";
    if (row.font != kAny) {
      EXPECT_EQ(c->getFont(), row.font);
    }
    if (row.textColor) {
      EXPECT_EQ(c->getTextColor(), row.textColor);
    }
    if (row.bkColor) {
      EXPECT_EQ(c->getBkColor(), row.bkColor);
    }
    if (!row.text.empty()) {
      EXPECT_EQ(utility::ustring::wideToUtf8(c->getText()), utility::ustring::wideToUtf8(row.text));
    }
    if (!row.tooltip.empty()) {
      EXPECT_EQ(utility::ustring::wideToUtf8(c->getToolTip()), utility::ustring::wideToUtf8(row.tooltip));
    }
    if (row.fixedWidth != kAny) {
      EXPECT_EQ(c->getFixedWidth(), row.fixedWidth);
    }
    if (row.fixedHeight != kAny) {
      EXPECT_EQ(c->getFixedHeight(), row.fixedHeight);
    }
  }
}

// Buttons of a box sit 20 pixels apart, centred in the panel; the message
// box's buttons land between the bar's two spacers in the order added.
TEST_F(SkinLayoutTest, BoxButtonsSitTwentyPixelsApartInTheMiddleOfThePanel) {
  const struct {
    const char* scene;
    std::wstring left, right;
  } pairs[] = {{"downloaderbox.png", L"btnLeft", L"btnRight"},
               {"downloaderErrorBox.png", L"tryBtn", L"btnCancel"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.scene);
    PreviewWindow* window = scene(pair.scene);
    ASSERT_NE(window, nullptr);
    DuiLib::CControlUI* left = window->findControl(pair.left);
    DuiLib::CControlUI* right = nullptr;
    // "btnCancel" is also the failure box's title-bar button: take the one in the button row.
    auto* bar = window->findControl<DuiLib::CContainerUI>(L"bottombar");
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < bar->getCount(); ++i) {
      if (bar->getItemAt(i)->getName() == pair.right) right = bar->getItemAt(i);
    }
    ASSERT_TRUE(left && right);
    EXPECT_EQ(right->getPos().left - left->getPos().right, 20);
    EXPECT_EQ(left->getPos().left - 16, 416 - right->getPos().right) << "centred in the 400-pixel panel";
    EXPECT_EQ(left->getPos().bottom - left->getPos().top, 32);
  }
  PreviewWindow* box = scene("messagebox.png");
  ASSERT_NE(box, nullptr);
  auto* bar = box->findControl<DuiLib::CContainerUI>(L"bottombar");
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->getCount(), 4);
  EXPECT_EQ(bar->getItemAt(1)->getText(), L"取消安装");
  EXPECT_EQ(bar->getItemAt(2)->getText(), L"继续安装");
  const RECT first = bar->getItemAt(1)->getPos(), second = bar->getItemAt(2)->getPos();
  EXPECT_EQ(second.left - first.right, 20);
  EXPECT_GE(first.right - first.left, 108);
  EXPECT_EQ(first.left - 16, 416 - second.right);
}

// 0xAARRGGBB of a rendered pixel.
std::uint32_t pixelAt(const image::Bitmap& b, int x, int y) {
  const std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// The box around the pixels of `rc` for which `ink` holds (empty: none).
RECT inkBox(const image::Bitmap& b, const RECT& rc, const std::function<bool(std::uint32_t)>& ink) {
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int y = std::max<int>(rc.top, 0); y < std::min<int>(rc.bottom, b.height); ++y) {
    for (int x = std::max<int>(rc.left, 0); x < std::min<int>(rc.right, b.width); ++x) {
      if (!ink(pixelAt(b, x, y))) continue;
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    }
  }
  return box.left == INT_MAX ? RECT{} : box;
}

bool bright(std::uint32_t argb) {
  return ((argb >> 16) & 0xFF) > 0xB0 && ((argb >> 8) & 0xFF) > 0xB0 && (argb & 0xFF) > 0xB0;
}

// The failure box's link colour: blue well above red and green.
bool linkBlue(std::uint32_t argb) {
  const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  return b > 0x90 && b > r + 0x30 && b > g + 0x30;
}

// The words "点击前往" are drawn where the transparent button lies, and
// only there: the first sentence fills the first line, the spaces push the
// second onto the next.
TEST_F(SkinLayoutTest, TheFailureBoxsLinkWordsLieUnderItsTransparentButton) {
  PreviewWindow* box = scene("downloaderErrorBox.png");
  ASSERT_NE(box, nullptr);
  const image::Bitmap shot = box->host()->render();
  DuiLib::CControlUI* button = box->findControl(L"browserBtn");
  ASSERT_NE(button, nullptr);
  DuiLib::CControlUI* text = box->findControl(L"descriptlabel");
  ASSERT_NE(text, nullptr);
  const RECT words = inkBox(shot, text->getPos(), linkBlue);
  const RECT under = button->getPos();
  ASSERT_GT(words.right - words.left, 40) << "the link words are drawn in their colour";
  EXPECT_GE(words.left, under.left);
  EXPECT_LE(words.right, under.right);
  EXPECT_GE(words.top, under.top);
  EXPECT_LE(words.bottom, under.bottom);
  // Only "用浏览器下载。" precedes the link on its line, so the first line
  // ends with "使".
  const RECT secondLine = inkBox(shot, RECT{text->getPos().left, words.top, words.left, words.bottom}, bright);
  const int charWidth = 14;  // font 1
  EXPECT_NEAR(words.left - secondLine.left, 7 * charWidth, charWidth / 2) << "seven characters before the link";
}

// Texts that the layouts centre are centred: the ink of each sits in the
// middle of its control (within 2 pixels across, 3 up and down, where the
// face's ascent and descent differ).
TEST_F(SkinLayoutTest, CentredTextsSitInTheMiddleOfTheirControls) {
  const struct {
    const char* scene;
    std::wstring control;
  } table[] = {
      {"mainframe-0-setup.png", L"nameLabel"},         {"mainframe-0-setup.png", L"installnowbtn"},
      {"mainframe-3-finish.png", L"tastenowbtn"},
      {"downloaderbox.png", L"descriptlabel"},         {"downloaderbox.png", L"btnRight"},
      {"messagebox.png", L"descriptlabel"},            {"xml_to32player.png", L"descriptlabel"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(std::string(row.scene) + " " + utility::ustring::wideToUtf8(row.control));
    PreviewWindow* window = scene(row.scene);
    ASSERT_NE(window, nullptr);
    DuiLib::CControlUI* c = window->findControl(row.control);
    ASSERT_NE(c, nullptr);
    const RECT rc = c->getPos();
    const RECT ink = inkBox(window->host()->render(), rc, bright);
    ASSERT_GT(ink.right - ink.left, 10) << "the text is drawn";
    EXPECT_NEAR(ink.left - rc.left, rc.right - ink.right, 4);
    EXPECT_NEAR(ink.top - rc.top, rc.bottom - ink.bottom, 6);
  }
}

}  // namespace
