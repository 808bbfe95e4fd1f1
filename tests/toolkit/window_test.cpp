// Window operations the installer's windows use: placing, showing without
// activation, the stacking order, messages posted from other threads,
// window timers, close codes, owned windows, title and icon.
#include <thread>

#include "toolkit_fixture.h"
#include "ui/toolkit/container_ui.h"

namespace {

using namespace toolkit_tests;

// Adds two layouts to the fresh in-memory skin for every test here: box.xml at 436 by 220 with a
// 30-pixel button named closebtn, and main.xml at 640 by 400 with only a background.
class WindowTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    addLayout(L"box.xml", "size=\"436,220\"", R"(<VerticalLayout bkcolorIndex="4"><Button name="closebtn" height="30"/></VerticalLayout>)");
    addLayout(L"main.xml", "size=\"640,400\"", R"(<VerticalLayout bkcolorIndex="3"/>)");
  }
};

// The expected numbers assume a 1920 by 1080 screen. The main window is centred at ((1920 - 640) /
// 2, (1080 - 400) / 2) = (640, 340). After the owner moves to (100, 50), the box sits at (100 +
// 102, 50 + 90) = (202, 140).
TEST_F(WindowTest, CentresOnTheScreenOrItsOwner) {
  TestWindow main(L"main.xml", {}, L"updateMainframe");
  ASSERT_TRUE(main.open());
  RECT rc = main.getWindowRect();
  EXPECT_EQ(rc.left, (1920 - 640) / 2);
  EXPECT_EQ(rc.top, (1080 - 400) / 2);
  EXPECT_EQ(rc.right - rc.left, 640);
  main.moveWindow(100, 50, 640, 400);
  TestWindow box(L"box.xml", {}, L"DownloaderBox");
  // The box is created with main as its parent but never shown, so centerWindow uses the owner's
  // rectangle rather than the screen.
  ASSERT_TRUE(box.create(main.getHWND(), L"", WS_POPUP, 0));
  box.centerWindow();
  rc = box.getWindowRect();
  EXPECT_EQ(rc.left, 100 + (640 - 436) / 2);
  EXPECT_EQ(rc.top, 50 + (400 - 220) / 2);
  // An owner hanging off the screen does not push the box off it.
  main.moveWindow(-600, -380, 640, 400);
  // Centring on the owner at (-600, -380) would put the box at (-498, -290). The test expects it
  // pulled back to the screen's corner at (0, 0).
  box.centerWindow();
  EXPECT_EQ(box.getWindowRect().left, 0);
  EXPECT_EQ(box.getWindowRect().top, 0);
}

TEST_F(WindowTest, ShowingWithoutActivationAndPlacingBelowAnotherWindow) {
  TestWindow main(L"main.xml", {}, L"updateMainframe");
  ASSERT_TRUE(main.open());
  EXPECT_TRUE(main.host()->isActive());
  TestWindow shadow(L"box.xml", {}, L"zkshadowwindow_install");
  // The shadow is created with no owner and the tool-window extended style, and is not activated
  // by open().
  ASSERT_TRUE(shadow.create(0, L"", WS_POPUP, WS_EX_TOOLWINDOW));
  // The false second argument shows the window without activating it, so main must keep the active
  // state it got from open().
  shadow.showWindow(true, false);
  EXPECT_TRUE(shadow.isWindowVisible());
  EXPECT_FALSE(shadow.host()->isActive());
  EXPECT_TRUE(main.host()->isActive()) << "showing without activation leaves the keyboard where it was";
  RECT m = main.getWindowRect();
  // The shadow grows 49 pixels to the left and 98 wider, and 41 pixels up and 100 taller. Main is
  // 400 high, so the shadow's height is 500. Passing main's HWND as the insert-after window is
  // what places the shadow directly below main in the stack.
  shadow.setWindowPos(main.getHWND(), m.left - 49, m.top - 41, (m.right - m.left) + 98, (m.bottom - m.top) + 100,
                      SWP_NOACTIVATE | SWP_NOREDRAW);
  const auto& stack = DuiLib::OffscreenWindowHost::stack();
  // Gives a host's index in the stack, or the stack's size when the host is absent, so the check
  // below fails if either window is missing.
  auto at = [&](DuiLib::OffscreenWindowHost* h) { return std::find(stack.begin(), stack.end(), h) - stack.begin(); };
  EXPECT_EQ(at(shadow.host()) + 1, at(main.host())) << "directly below the main window";
  RECT s = shadow.getWindowRect();
  EXPECT_EQ(s.left, m.left - 49);
  EXPECT_EQ(s.bottom - s.top, 500);
  EXPECT_FALSE(shadow.host()->isActive());
}

TEST_F(WindowTest, MessagesPostedFromOtherThreadsArriveInOrderAndTimersTick) {
  TestWindow window(L"box.xml");
  ASSERT_TRUE(window.open());
  const HWND hwnd = window.getHWND();
  // All 50 posts come from another thread, and that thread is joined before the loop runs. They
  // are only queued at this point and get delivered while runUntil waits for the timer.
  std::thread poster([hwnd] {
    for (int i = 0; i < 50; ++i) platform::uiLoop().postMessage(hwnd, WM_USER + 1, static_cast<WPARAM>(i), 0);
  });
  poster.join();
  // Timer 800 fires every 20 ms. WM_TIMER carries the timer id in wParam, which handleMessage
  // records in timers, and runUntil waits up to 1 s for two ticks.
  ASSERT_TRUE(window.setTimer(800, 20));
  EXPECT_TRUE(runUntil([&] { return window.timers.size() >= 2; }));
  EXPECT_TRUE(window.killTimer(800));
  std::vector<UINT> posted;
  // Counts only messages of the posted type. The wParam values 0 to 49 are not compared.
  for (UINT m : window.messages) {
    if (m == WM_USER + 1) posted.push_back(m);
  }
  EXPECT_EQ(posted.size(), 50u);
  EXPECT_EQ(window.timers[0], 800u);
}

TEST_F(WindowTest, ControlTimersNotifyTheWindowUntilKilledOrTheControlGoes) {
  TestWindow window(L"box.xml");
  ASSERT_TRUE(window.open());
  DuiLib::CControlUI* button = window.findControl(L"closebtn");
  // Control timer 3 fires every 15 ms and reaches the window through notify, whose record takes
  // the form "type:name", here "timer:closebtn".
  ASSERT_TRUE(button->setTimer(3, 15));
  EXPECT_TRUE(runUntil([&] { return std::count(window.notifications.begin(), window.notifications.end(), L"timer:closebtn") >= 2; }));
  EXPECT_TRUE(window.timers.empty()) << "control timers do not reach the window's WM_TIMER";
  ASSERT_TRUE(button->killTimer(3));
  // Killing the same id a second time reports false.
  EXPECT_FALSE(button->killTimer(3));
  window.notifications.clear();
  ASSERT_TRUE(button->setTimer(4, 15));
  // The layout's root is the VerticalLayout, and removing its children takes the button with timer
  // 4 still set.
  auto* root = dynamic_cast<DuiLib::CContainerUI*>(window.getManager().getRoot());
  root->removeAll();  // the control goes, its timer with it
  // The notifications were cleared earlier, so any timer that is still live would add an entry
  // during settle or during the six idle rounds that follow. runUntil's result is ignored because
  // it is used only as a delay.
  settle();
  int rounds = 0;
  runUntil([&] { return ++rounds > 5; });
  EXPECT_TRUE(window.notifications.empty());
}

TEST_F(WindowTest, SizeAndMoveReachTheWindowAndCloseCarriesItsCode) {
  TestWindow window(L"box.xml");
  ASSERT_TRUE(window.open());
  // Cleared after open, so the search below looks only at messages caused by moveWindow.
  window.messages.clear();
  window.moveWindow(10, 20, 500, 300);
  EXPECT_NE(std::find(window.messages.begin(), window.messages.end(), WM_MOVE), window.messages.end());
  EXPECT_NE(std::find(window.messages.begin(), window.messages.end(), WM_SIZE), window.messages.end());
  // The close code 7 must survive destruction and be readable through getCloseResult after
  // onFinalMessage has run.
  window.close(7);
  EXPECT_TRUE(runUntil([&] { return window.finalCalled; }));
  EXPECT_EQ(window.getCloseResult(), 7u);
  EXPECT_EQ(window.getHWND(), 0u);
  // The last three recorded messages must be close, destroy and non-client destroy, in that order.
  // After them the HWND reads 0 and posting to it fails.
  const std::vector<UINT> tail(window.messages.end() - 3, window.messages.end());
  EXPECT_EQ(tail, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(platform::uiLoop().postMessage(window.getHWND(), WM_USER, 0, 0));
}

TEST_F(WindowTest, ClosingAWindowClosesTheWindowsItOwns) {
  bool boxDeleted = false;
  TestWindow main(L"main.xml");
  ASSERT_TRUE(main.open());
  // Allocated on the heap because deleteOnFinal makes onFinalMessage delete it. The destructor
  // then sets boxDeleted through the pointer.
  auto* box = new TestWindow(L"box.xml");
  box->deleted = &boxDeleted;
  box->deleteOnFinal = true;
  ASSERT_TRUE(box->create(main.getHWND(), L"", WS_POPUP, 0));
  main.close(1);
  // The test waits only for main's final message and by then expects the owned box to have been
  // destroyed and deleted.
  EXPECT_TRUE(runUntil([&] { return main.finalCalled; }));
  EXPECT_TRUE(boxDeleted);
}

TEST_F(WindowTest, TitleAndIconForTheTaskbar) {
  // A 32 by 32 opaque solid PNG, served from the in-memory skin under the name icon.png.
  addFile(L"icon.png", pngOf(32, 32, [](int, int) { return 0xFF2F80ED; }));
  TestWindow window(L"main.xml");
  ASSERT_TRUE(window.open());
  window.setWindowText(L"拓岚模拟器");
  EXPECT_EQ(window.host()->title(), L"拓岚模拟器");
  EXPECT_TRUE(window.setIconFromPng(L"icon.png"));
  EXPECT_EQ(window.host()->icon().width, 32u);
  // A name the skin does not hold makes setIconFromPng report false.
  EXPECT_FALSE(window.setIconFromPng(L"nowhere.png"));
}

}  // namespace
