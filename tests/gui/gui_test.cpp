// The GTK host on a real X server: each test starts its own Xvfb and the
// probe program, then looks at the screen and drives the window with
// xdotool as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ipc/child_process.h"
#include "support/xvfb_server.h"
#include "x11_close_request.h"

namespace {

using vireo::testing::ChildProcess;
using vireo::testing::outputOf;
using vireo::testing::XvfbServer;

// 320 x 200: a 40-pixel caption in palette colour 3, an edit box, a button.
const char* kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="320,200" caption="0,0,0,40" roundcorner="9,9">
  <Font id="0" name="微软雅黑" size="12" default="true"/>
  <VerticalLayout bkcolorIndex="4">
    <HorizontalLayout height="40" bkcolorIndex="3">
      <Label name="title" text="拓岚模拟器 Vireo" textcolor="#FFFFFFFF" textpadding="12,0,0,0"/>
      <Button name="closebtn" width="40" text="X" textcolor="#FFFFFFFF"/>
    </HorizontalLayout>
    <Edit name="pathedit" height="30" padding="20,20,20,0" text="" bkcolor="#FFFFFFFF" textcolor="#FF000000"/>
    <Button name="go" height="32" padding="20,20,20,0" text="Go" bkcolor="#FF2F80ED" textcolor="#FFFFFFFF"/>
  </VerticalLayout>
</Window>)";

// Each test gets its own Xvfb, built with the fixture before SetUp, and its own skin folder
// holding kLayout as probe.xml.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
    // The process id in the name keeps test processes running at once from sharing a folder;
    // TearDown removes it.
    skin = std::filesystem::temp_directory_path() / ("vireo-gui-skin-" + std::to_string(::getpid()));
    std::filesystem::create_directories(skin);
    std::ofstream(skin / "probe.xml") << kLayout;
  }
  void TearDown() override { std::filesystem::remove_all(skin); }

  // The probe gets the Xvfb environment so its window opens on this test's server, and it looks up
  // `layout` inside the skin folder.
  std::unique_ptr<ChildProcess> startProbe(const std::string& layout = "probe.xml") {
    auto probe = std::make_unique<ChildProcess>(
        std::vector<std::string>{std::string(VIREO_BIN_DIR) + "/toolkit-gtk-probe", "--skin", skin.string(), "--layout",
                                 layout},
        xvfb.environment());
    return probe;
  }
  // Reads lines until one starts with `prefix`; the rest of it, or nothing.
  static std::optional<std::string> expectLine(ChildProcess& probe, const std::string& prefix, int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      // Each read may wait the full timeoutMs; an empty result from readLine ends the search at
      // once.
      auto line = probe.readLine(timeoutMs);
      if (!line) return std::nullopt;
      // A prefix test: with prefix "ready ", the line "ready 352 284 320 200" yields "352 284 320
      // 200". Lines that do not match are skipped.
      if (line->rfind(prefix, 0) == 0) return line->substr(prefix.size());
    }
    return std::nullopt;
  }
  std::string xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return outputOf(args, xvfb.environment());
  }
  // The probe's mapped window and its absolute rectangle.
  struct Geometry {
    std::string id;
    int x = 0, y = 0, w = 0, h = 0;
  };
  Geometry windowOf(ChildProcess& probe) {
    Geometry g;
    // --sync makes xdotool wait until the probe has a visible window; only the first id printed is
    // kept.
    std::istringstream ids(xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(probe.pid())}));
    ids >> g.id;
    std::istringstream info(outputOf({"/usr/bin/xwininfo", "-id", g.id}, xvfb.environment()));
    for (std::string line; std::getline(info, line);) {
      // Parses the integer that follows `key` on the current xwininfo line; atoi stops at the
      // first character that is not a digit.
      auto value = [&](const char* key) { return std::atoi(line.substr(line.find(key) + std::strlen(key)).c_str()); };
      if (line.find("Absolute upper-left X:") != std::string::npos) g.x = value("Absolute upper-left X:");
      if (line.find("Absolute upper-left Y:") != std::string::npos) g.y = value("Absolute upper-left Y:");
      if (line.find("Width:") != std::string::npos) g.w = value("Width:");
      if (line.find("Height:") != std::string::npos) g.h = value("Height:");
    }
    return g;
  }

  XvfbServer xvfb;
  std::filesystem::path skin;
};

TEST_F(GuiTest, TheWindowMapsAtItsLayoutSizeUndecoratedAndPaints) {
  auto probe = startProbe();
  ASSERT_TRUE(expectLine(*probe, "ready "));
  Geometry g = windowOf(*probe);
  ASSERT_FALSE(g.id.empty());
  EXPECT_EQ(g.w, 320);
  EXPECT_EQ(g.h, 200);
  // The test expects the probe on a 1024 x 768 screen and centred there: (1024 - 320) / 2 = 352
  // and (768 - 200) / 2 = 284.
  EXPECT_EQ(g.x, (1024 - 320) / 2);
  EXPECT_EQ(g.y, (768 - 200) / 2);
  // GTK asks the window manager for no decorations through the Motif hints.
  std::string hints = outputOf({"/usr/bin/xprop", "-id", g.id, "_MOTIF_WM_HINTS"}, xvfb.environment());
  EXPECT_NE(hints.find("0x2, 0x0, 0x0"), std::string::npos) << hints;
  EXPECT_EQ(xvfb.pixel(g.x + 160, g.y + 20), 0x36363Du) << "the caption's palette colour";
  EXPECT_EQ(xvfb.pixel(g.x + 160, g.y + 190), 0x28282Eu) << "the content's palette colour";
  // The top-left pixel lies outside the 9-pixel rounded corner, so the black root window shows
  // through.
  EXPECT_EQ(xvfb.pixel(g.x, g.y), 0x000000u) << "the rounded corner is cut away (the root window shows)";
}

TEST_F(GuiTest, DraggingTheCaptionMovesTheWindow) {
  auto probe = startProbe();
  ASSERT_TRUE(expectLine(*probe, "ready "));
  Geometry before = windowOf(*probe);
  // A point 100 pixels in and 20 down sits in the 40-pixel caption, left of the close button,
  // which covers x 280 to 319.
  const int x = before.x + 100, y = before.y + 20;
  xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  xdotool({"mousedown", "1"});
  // Ten steps of (12, 6) add up to the (120, 60) shift checked below; the short sleeps let the
  // window follow each step.
  for (int step = 1; step <= 10; ++step) {
    xdotool({"mousemove", std::to_string(x + step * 12), std::to_string(y + step * 6)});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  xdotool({"mouseup", "1"});
  // Lets the final move settle before the new geometry is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Geometry after = windowOf(*probe);
  EXPECT_EQ(after.x - before.x, 120);
  EXPECT_EQ(after.y - before.y, 60);
  // A press on the close button in the caption is a click, not a drag.
  xdotool({"mousemove", std::to_string(after.x + 300), std::to_string(after.y + 20), "click", "1"});
  EXPECT_TRUE(expectLine(*probe, "notify click closebtn"));
  // The probe's close button handler closes with IDCANCEL, whose value 2 appears in the closed
  // line; after that the probe exits 0.
  EXPECT_TRUE(expectLine(*probe, "closed 2"));
  EXPECT_EQ(probe->wait(5000), 0);
}

TEST_F(GuiTest, TypingIntoTheEditBoxPutsTheTextIntoTheControl) {
  auto probe = startProbe();
  ASSERT_TRUE(expectLine(*probe, "ready "));
  Geometry g = windowOf(*probe);
  // Below the 40-pixel caption and a 20-pixel top padding, the edit box spans y 60 to 89, so y 75
  // is inside it.
  xdotool({"mousemove", std::to_string(g.x + 160), std::to_string(g.y + 75), "click", "1"});
  EXPECT_TRUE(expectLine(*probe, "notify setfocus pathedit"));
  // Puts keyboard focus on the probe's window so the keys that xdotool types reach it.
  xdotool({"windowfocus", "--sync", g.id});
  xdotool({"type", "--delay", "20", "D:/Vireo9"});
  // Leaving the box for the button ends the edit with the typed text.
  xdotool({"mousemove", std::to_string(g.x + 160), std::to_string(g.y + 136), "click", "1"});
  // The killfocus line ends with the control's text, which expectLine returns as the remainder
  // after the prefix.
  EXPECT_EQ(expectLine(*probe, "notify killfocus pathedit "), "D:/Vireo9");
  EXPECT_TRUE(expectLine(*probe, "notify click go"));
}

TEST_F(GuiTest, TheWindowManagersCloseReachesTheWindowAsItsCloseButton) {
  auto probe = startProbe();
  ASSERT_TRUE(expectLine(*probe, "ready "));
  Geometry g = windowOf(*probe);
  // Base 0 lets stoul accept the id whether xdotool printed it in decimal or with a 0x prefix.
  ASSERT_TRUE(sendCloseRequest(xvfb.display(), std::stoul(g.id, nullptr, 0)));
  EXPECT_TRUE(expectLine(*probe, "notify click closebtn"));
  EXPECT_TRUE(expectLine(*probe, "closed 2"));
}

TEST_F(GuiTest, WithoutACompositorATranslucentWindowKeepsOnlyItsOpaquePixels) {
  // A faint 20-pixel margin around an opaque panel: without a compositor the
  // margin would be a black frame, so the window is cut to the panel.
  std::ofstream(skin / "layered.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="200,120" layered="true">
  <Container inset="20,20,20,20" bkcolor="#40000000"><Control bkcolor="#FF2F80ED"/></Container>
</Window>)";
  // With a 20-pixel inset, the opaque panel is 160 x 80 at (20, 20), which is the shape extent
  // that xwininfo must report.
  auto probe = startProbe("layered.xml");
  ASSERT_TRUE(expectLine(*probe, "ready "));
  Geometry g = windowOf(*probe);
  std::string shape = outputOf({"/usr/bin/xwininfo", "-shape", "-id", g.id}, xvfb.environment());
  EXPECT_NE(shape.find("Window shape extents:  160x80+20+20"), std::string::npos) << shape;
  // The point (100, 60) is inside the opaque panel, so it shows the panel's own colour.
  EXPECT_EQ(xvfb.pixel(g.x + 100, g.y + 60), 0x2F80EDu);
}

TEST(NoDisplay, TheProgramSaysSoAndFails) {
  // DISPLAY and WAYLAND_DISPLAY are set empty, and 2>&1 sends the probe's error text to the stdout
  // that readLine reads; the probe stops before it ever reads the skin folder.
  ChildProcess probe({"/bin/sh", "-c", std::string(VIREO_BIN_DIR) + "/toolkit-gtk-probe --skin /nonexistent --layout x.xml 2>&1"},
                     {"DISPLAY=", "WAYLAND_DISPLAY="});
  std::string output;
  while (auto line = probe.readLine(10000)) output += *line + "\n";
  EXPECT_EQ(probe.wait(10000), 3);
  EXPECT_NE(output.find("DISPLAY"), std::string::npos) << output;
  EXPECT_NE(output.find("WAYLAND_DISPLAY"), std::string::npos) << output;
}

}  // namespace
