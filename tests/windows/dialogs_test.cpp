// The controller's notices and messages with the real main window, the
// 32-bit edition window and the drop shadow.
#include "config/config_imp.h"
#include "ui/zk_shadow_bg_frame.h"
#include "ui/zk_to32_player_frame.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

// Windows 7, 32-bit.
constexpr const char* kWindows7x86 = R"("windows": {"major": 6, "minor": 1, "build": 7601, "is64Bit": false})";

class ControllerTest : public WindowsTest {
 protected:
  using WindowsTest::WindowsTest;
};

TEST_F(ControllerTest, TheFullInstallersErrorIsReportedWithItsSignedCodeAndShowsTheHelpBox) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // The code goes through uint32 before WPARAM, so on a 64-bit WPARAM the upper bits stay zero and
  // only the low 32 bits hold -5; the report below expects the controller to read them back as
  // signed, giving "errorcode_-5".
  controller_.onHandleWindowIPC(11124, static_cast<WPARAM>(static_cast<std::uint32_t>(-5)), 0);
  EXPECT_TRUE(frame.installError());
  EXPECT_TRUE(frame.finished());
  msg::MessageBoxWindow* box = messageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getControlText(L"titlelabel"), L"错误");
  EXPECT_EQ(box->content(), L"<f 0><n>创建文件失败，请尝试按下面顺序修复：<n><c #666666>1、重启电脑<n>2、退360等安全软件<n>"
                            L"3、更换安装目录再次安装模拟器</c></f>");
  EXPECT_EQ(buttonTexts(*box), (std::vector<std::wstring>{L"取消", L"查看帮助"}));
  // Only events named downloader_install_fail are compared, so exactly one such report with the
  // signed code is required.
  EXPECT_EQ(reported("downloader_install_fail"),
            (std::vector<ReportedEvent>{{"downloader_install_fail", "errorcode_-5"}}));
  clickButton(*box, L"查看帮助");
  EXPECT_TRUE(runUntilQuit());
  // The help button both ends the run loop and destroys the main window; the next check expects at
  // least one opened address.
  EXPECT_EQ(mainFrame(), nullptr) << "the help button closes the installer";
  EXPECT_FALSE(openedAddresses().empty()) << "after opening the help page";
}

TEST_F(ControllerTest, ProgressMessagesOnlyLogAndAWakeUpRaisesTheWindow) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // Twenty progress messages carry WPARAM 0 to 19; the last logged value must be 19, and none may
  // open a box.
  for (int i = 0; i < 20; ++i) controller_.onHandleWindowIPC(11126, static_cast<WPARAM>(i), 0);
  EXPECT_TRUE(log_.has("BXDownloaderImpl::onHandleWindowIPC", L"install progress: 19"));
  EXPECT_EQ(messageBox(), nullptr);
  // Minimizing and taking focus away first makes each of the wake-up's effects visible: restore,
  // activation and raising to the top of the stack.
  frame.minimize();
  ASSERT_TRUE(hostOf(frame)->isMinimized());
  hostOf(frame)->setWindowFocus(false);
  controller_.onHandleWindowIPC(11123, 0, 0);
  EXPECT_FALSE(hostOf(frame)->isMinimized());
  EXPECT_TRUE(hostOf(frame)->isActive());
  // The host stack's last entry is the topmost window.
  EXPECT_EQ(OffscreenWindowHost::stack().back(), hostOf(frame)) << "on top";
}

class Windows7x86Test : public WindowsTest {
 protected:
  // Profile keys for a 32-bit Windows 7 (6.1, build 7601), which makes the default edition show
  // the 32-bit notice on opening.
  Windows7x86Test() : WindowsTest(kWindows7x86) {}
};

TEST_F(Windows7x86Test, Edition3GetsTheNoticeWhoseDownloadButtonSwitchesTo32Bit) {
  BXDownloaderMainFrame& frame = openMainFrame();
  msg::MessageBoxWindow* notice = messageBox();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->content(), L"当前模拟器不兼容 32 位操作系统，请下载兼容版本");
  EXPECT_EQ(buttonTexts(*notice), (std::vector<std::wstring>{L"退出", L"立即下载"}));
  // A second copy's wake-up shows the notice again, but only once at a time.
  controller_.onHandleWindowIPC(11123, 0, 0);
  // However many wake-ups arrive, the count of visible message boxes must stay at one.
  EXPECT_EQ(visibleWindowsOf(L"MessageBoxWindow"), 1);

  clickButton(*notice, L"立即下载");
  settle();
  auto* switching = frame.to32Frame();
  ASSERT_NE(switching, nullptr);
  EXPECT_EQ(switching->getControlText(L"descriptlabel"), L"正在切换为 32 位操作系统的兼容版本");
  // Closed by its button before the animation ends, it still switches.
  click(*switching, L"closebtn");
  settle();
  EXPECT_EQ(frame.to32Frame(), nullptr);
  // After the switch the configured edition is Vireo5, and the path box must show the model's new
  // install path rather than the edition 4 folder.
  EXPECT_EQ(ConfigImp::getInstance()->edition, Edition::Vireo5);
  EXPECT_EQ(frame.getControlText(L"pathedit"), model().getInstallPath());
  EXPECT_NE(model().getInstallPath(), L"D:\\tallis\\Vireo9\\") << "edition 4's folder";
  EXPECT_EQ(frame.getControlText(L"titlename"), L"拓岚模拟器");
}

TEST_F(Windows7x86Test, ClosingTheNoticeEndsTheInstaller) {
  openMainFrame();
  ASSERT_NE(messageBox(), nullptr);
  click(*messageBox(), L"closebtn");
  EXPECT_TRUE(runUntilQuit());
}

TEST_F(Windows7x86Test, TheNoticesExitButtonReportsWin32) {
  openMainFrame();
  clickButton(*messageBox(), L"退出");
  EXPECT_TRUE(runUntilQuit());
  EXPECT_EQ(reported("user_cancel"), (std::vector<ReportedEvent>{{"user_cancel", "win_32"}}));
}

TEST_F(Windows7x86Test, Edition1InstallsWithoutANotice) {
  // The edition is set before the window opens, because the 32-bit check runs while opening.
  ConfigImp::getInstance()->edition = Edition::Vireo4;
  openMainFrame();
  EXPECT_EQ(messageBox(), nullptr);
}

TEST_F(Windows7x86Test, TheSwitchingWindowClosesAfterTwoSecondsWithAnAddressOrAfterEight) {
  BXDownloaderMainFrame& frame = openMainFrame();
  frame.showTo32PlayerFrame();
  ZKTo32PlayerFrame* switching = frame.to32Frame();
  ASSERT_NE(switching, nullptr);
  EXPECT_EQ(switching->frame(), 1);
  // Each tick adds 60 ms and the first runs when the window opens, so frame 1 comes with 60 ms.
  EXPECT_EQ(switching->elapsedMs(), 60) << "the first tick runs at once";
  EXPECT_EQ(switching->findControl(L"msgiconimage")->getBkImage(), L"loading\\1.png");
  // Without the address it keeps turning (the pictures go round from 12 to 1).
  for (int i = 0; i < 11; ++i) switching->tick();
  EXPECT_EQ(switching->findControl(L"msgiconimage")->getBkImage(), L"loading\\12.png");
  switching->tick();
  EXPECT_EQ(switching->findControl(L"msgiconimage")->getBkImage(), L"loading\\1.png");
  while (switching->elapsedMs() < 7980) switching->tick();
  settle();
  ASSERT_NE(frame.to32Frame(), nullptr) << "still open at 7,980 ms";
  switching->tick();  // 8,040 ms
  settle();
  EXPECT_EQ(frame.to32Frame(), nullptr);

  // With the address known it closes at the first tick past 2,000 ms.
  PlayerAddress address;
  address.url = L"https://127.0.0.1:9/zkinst.exe";
  // The new switching window starts its own timer; 1,980 is 33 ticks, and 2,040 is the first tick
  // past 2,000.
  model().setPlayerAddress(address);
  frame.showTo32PlayerFrame();
  switching = frame.to32Frame();
  while (switching->elapsedMs() < 1980) switching->tick();
  settle();
  ASSERT_NE(frame.to32Frame(), nullptr) << "still open at 1,980 ms";
  switching->tick();  // 2,040 ms
  settle();
  EXPECT_EQ(frame.to32Frame(), nullptr);
}

class CompositedScreenTest : public WindowsTest {
 protected:
  // Compositing is a static host setting, so the constructor turns it on and the destructor turns
  // it off again, keeping later tests non-composited; the profile keys default to empty so
  // subclasses can pass their own.
  explicit CompositedScreenTest(std::string profileKeys = "") : WindowsTest(std::move(profileKeys)) {
    OffscreenWindowHost::setComposited(true);
  }
  ~CompositedScreenTest() override { OffscreenWindowHost::setComposited(false); }
};

TEST_F(CompositedScreenTest, TheShadowFramesTheMainWindowAndFollowsIt) {
  BXDownloaderMainFrame& frame = openMainFrame();
  ZKShadowBgFrame* shadow = frame.shadowFrame();
  ASSERT_NE(shadow, nullptr);
  auto expectAround = [&] {
    const RECT main = frame.getWindowRect(), rc = shadow->getWindowRect();
    // The shadow sticks out 49 px on the left and right and 41 px above; since the height grows by
    // 100, it sticks out 59 px below, and its content layout is 96 smaller in each dimension.
    EXPECT_EQ(rc.left, main.left - 49);
    EXPECT_EQ(rc.top, main.top - 41);
    EXPECT_EQ(DuiLib::rectWidth(rc), DuiLib::rectWidth(main) + 98);
    EXPECT_EQ(DuiLib::rectHeight(rc), DuiLib::rectHeight(main) + 100);
    EXPECT_EQ(shadow->findControl(L"contentLayout")->getFixedWidth(), DuiLib::rectWidth(rc) - 96);
    EXPECT_EQ(shadow->findControl(L"contentLayout")->getFixedHeight(), DuiLib::rectHeight(rc) - 96);
    const auto& stack = OffscreenWindowHost::stack();
    auto at = [&](DuiLib::CWindowWnd& w) { return std::find(stack.begin(), stack.end(), hostOf(w)) - stack.begin(); };
    // The shadow's stack index plus one must equal the main window's index.
    EXPECT_EQ(at(*shadow) + 1, at(frame)) << "directly below the main window";
  };
  expectAround();
  EXPECT_FALSE(hostOf(*shadow)->isActive()) << "never activated";
  frame.moveWindow(100, 80, 640, 400);
  expectAround();
  click(frame, L"userdefinitionBtn");
  expectAround();
  // 738 is 640 + 98, so the click leaves the width unchanged; 544 - 100 means the main window is
  // then 444 high.
  EXPECT_TRUE(log_.has("ZKShadowBgFrame::OnSize", L"OnSize, w = 738, h = 544"));
  // The main window's end takes the shadow with it.
  frame.markInstallError();
  click(frame, L"closebtn");
  EXPECT_TRUE(runUntilQuit());
  EXPECT_EQ(visibleWindowsOf(L"zkshadowwindow_install"), 0);
}

class Windows11Test : public CompositedScreenTest {
 protected:
  // Windows 11 (10.0, build 22631, 64-bit) while compositing stays on.
  Windows11Test() : CompositedScreenTest(R"("windows": {"major": 10, "minor": 0, "build": 22631, "is64Bit": true})") {}
};

TEST_F(Windows11Test, NoShadowAndThePreparingLineSitsHigher) {
  BXDownloaderMainFrame& frame = openMainFrame(false);
  EXPECT_EQ(frame.shadowFrame(), nullptr);
  frame.getManager().updateLayout(true);
  // The page starts under the 40-pixel title bar.
  EXPECT_EQ(frame.findControl(L"preReadyLabel")->getPos().top, 40 + 290);
  // On Windows 11 the line sits at 290 below the title bar with a height of 42; before Windows 11
  // it sits at 296, 6 px lower.
  EXPECT_EQ(DuiLib::rectHeight(frame.findControl(L"preReadyLabel")->getPos()), 42);
}

TEST_F(CompositedScreenTest, BeforeWindows11ThePreparingLineKeepsItsPlace) {
  BXDownloaderMainFrame& frame = openMainFrame(false);
  frame.getManager().updateLayout(true);
  EXPECT_EQ(frame.findControl(L"preReadyLabel")->getPos().top, 40 + 296);
}

class WindowsXpTest : public WindowsTest {
 protected:
  WindowsXpTest() : WindowsTest(R"("windows": {"major": 5, "minor": 1, "build": 2600, "is64Bit": false})") {}
};

TEST_F(WindowsXpTest, TheOldWindowsNoticeStandsBeforeTheOlderLayoutAndItsButtonLeaves) {
  BXDownloaderMainFrame& frame = openMainFrame(false);
  // The XP layout's own size is 656 by 428.
  EXPECT_EQ(DuiLib::rectWidth(frame.getWindowRect()), 656) << "mainframe_xp.xml";
  EXPECT_EQ(DuiLib::rectHeight(frame.getWindowRect()), 428) << "at its own height";
  msg::MessageBoxWindow* notice = messageBox();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->content(), L"此软件版本与正在运行的windows版本不兼容\r\n请更新为windows 7以上版本后重新安装");
  EXPECT_EQ(buttonTexts(*notice), std::vector<std::wstring>{L"确定"});
  clickButton(*notice, L"确定");
  EXPECT_TRUE(runUntilQuit());
  // Leaving through the XP notice's only button reports user_cancel with win_xp.
  EXPECT_EQ(reported("user_cancel"), (std::vector<ReportedEvent>{{"user_cancel", "win_xp"}}));
}

TEST_F(WindowsXpTest, ClosingTheOldWindowsNoticeOnlyClosesIt) {
  openMainFrame(false);
  click(*messageBox(), L"closebtn");
  // No quit may occur within the 300 limit, and the main window must still exist afterwards.
  EXPECT_FALSE(runUntilQuit(300));
  EXPECT_NE(mainFrame(), nullptr);
}

TEST_F(WindowsTest, WithoutACompositorThereIsNoShadow) {
  BXDownloaderMainFrame& frame = openMainFrame();
  EXPECT_EQ(frame.shadowFrame(), nullptr);
  // Without compositing there is no shadow window, and the host keeps a corner rounding of 9.
  EXPECT_EQ(hostOf(frame)->params().roundCorner.cx, 9) << "the window keeps its rounded corners";
}

}  // namespace
}  // namespace windows_tests
