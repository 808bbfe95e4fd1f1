// The main window's set-up page and its close request, driven through the
// offscreen host as a person would: the agreement, the custom panel, the
// install folder by typing and by the folder chooser, the refusals at the
// start, the close button in each phase, the links, and its end.
#include "platform/registry_store.h"
#include "ui/downloader_box.h"
#include "ui/toolkit/offscreen_folder_chooser.h"
#include "ui/toolkit/option_ui.h"
#include "ui/toolkit/tab_layout_ui.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

using DuiLib::OffscreenFolderChooser;

// Fixture for the main window. The inherited constructors let subclasses such as
// CrampedMachineTest pass their own sandbox drive settings. The helpers are static and take the
// frame returned by openMainFrame.
class MainFrameTest : public WindowsTest {
 protected:
  using WindowsTest::WindowsTest;

  // Reads the install button's enabled flag, which both the agreement option and the folder check
  // drive. The layout must contain "installnowbtn" for findControl to return a control here.
  static bool installEnabled(BXDownloaderMainFrame& frame) { return frame.findControl(L"installnowbtn")->isEnabled(); }
  static bool visible(BXDownloaderMainFrame& frame, const std::wstring& name) {
    return frame.findControl(name)->isVisible();
  }
  // Index of the page shown in "maintab", compared with the frame's kSetupPage, kProgressPage,
  // kFinishPage and kGamePage constants.
  static int page(BXDownloaderMainFrame& frame) {
    return frame.findControl<DuiLib::CTabLayoutUI>(L"maintab")->getCurSel();
  }
  // Window height in pixels: 400 normally and 444 while the custom panel is open, as the panel
  // test checks.
  static int height(BXDownloaderMainFrame& frame) { return DuiLib::rectHeight(frame.getWindowRect()); }
  // Types a folder into the path box (replacing its text, as a paste over a
  // selection does) and leaves the box.
  static void typeFolder(BXDownloaderMainFrame& frame, const std::wstring& folder) {
    // Emptying the box first makes the typed folder replace the old text instead of being appended
    // to it.
    frame.setControlText(L"pathedit", L"");
    click(frame, L"pathedit");
    hostOf(frame)->typeText(folder);
    // Taking focus from the window is how the box is left here, so the checks after typeFolder
    // read the folder only once the frame has reacted to leaving it.
    hostOf(frame)->setWindowFocus(false);
  }
  // Picks a folder with the folder chooser.
  static void chooseFolder(BXDownloaderMainFrame& frame, const std::wstring& folder) {
    click(frame, L"browsebtn");
    // openOne returns the chooser the click opened, or null when none is open; the
    // overwrite-warning test relies on that null.
    OffscreenFolderChooser* chooser = OffscreenFolderChooser::openOne();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->title(), L"请选择安装路径");
    // The chooser starts at the root of C:, not at the proposed folder on D:.
    EXPECT_EQ(chooser->startFolder(), L"C:\\");
    chooser->answer(folder);
  }
};

TEST_F(MainFrameTest, OpensCentredWithTheProposedFolderAfterTheEnvironmentCheck) {
  // Passing false leaves the environment check unanswered at first, so the preparing state can be
  // checked before runLoopUntil lets it finish.
  BXDownloaderMainFrame& frame = openMainFrame(false);
  EXPECT_EQ(hostOf(frame)->title(), L"拓岚模拟器");
  const RECT rc = frame.getWindowRect();
  // Centring gives 640 = (1920 - 640) / 2 across and 340 = (1080 - 400) / 2 down.
  EXPECT_EQ(rc.left, 640) << "centred on the 1920 x 1080 screen";
  EXPECT_EQ(rc.top, 340);
  EXPECT_EQ(DuiLib::rectWidth(rc), 640);
  EXPECT_EQ(DuiLib::rectHeight(rc), 400);
  EXPECT_TRUE(hostOf(frame)->isActive()) << "the keyboard starts on the window";
  // The proposed folder is the D: root plus the tallis\Vireo9 suffix, ending in a backslash.
  EXPECT_EQ(frame.getControlText(L"pathedit"), L"D:\\tallis\\Vireo9\\");
  EXPECT_EQ(frame.getControlText(L"titlename"), L"拓岚模拟器");
  // One face in seven sizes, replacing the layout's.
  EXPECT_EQ(frame.getManager().getDefaultFontInfo().size(), 12);
  // Font index 6 holds the largest of the seven sizes: 24, against the default 12.
  EXPECT_EQ(frame.getManager().getFont(6)->size(), 24);
  // Until the check answers only the preparing line shows.
  EXPECT_TRUE(visible(frame, L"preReadyLabel"));
  EXPECT_FALSE(visible(frame, L"installnowbtn"));
  EXPECT_FALSE(visible(frame, L"protocoleLayout"));
  // The install button appears only once the environment check answers, so the loop waits for it
  // instead of sleeping a fixed time.
  ASSERT_TRUE(runLoopUntil([&] { return visible(frame, L"installnowbtn"); }));
  EXPECT_TRUE(visible(frame, L"protocoleLayout"));
  EXPECT_FALSE(visible(frame, L"preReadyLabel"));
  EXPECT_TRUE(installEnabled(frame));
  EXPECT_EQ(frame.getControlText(L"installnowbtn"), L"立即安装");
  // The local test backend serves as the web site, so its host name is 127.0.0.1.
  EXPECT_EQ(frame.getControlText(L"homepageBtn"), L"127.0.0.1") << "the web site's host name";
}

TEST_F(MainFrameTest, UntickingTheAgreementDisablesTheInstallButtonAtOnce) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // The agreement starts ticked (the button is enabled after openMainFrame), so this first click
  // unticks it.
  click(frame, L"acceptprotocolopt");
  EXPECT_FALSE(installEnabled(frame));
  click(frame, L"acceptprotocolopt");
  EXPECT_TRUE(installEnabled(frame));
}

TEST_F(MainFrameTest, AnInvalidFolderShowsTheNoticeAndKeepsTheButtonDisabledWhateverTheAgreement) {
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"userdefinitionBtn");
  // Drive Q: does not exist in the sandbox, which makes the folder invalid.
  typeFolder(frame, L"Q:\\不存在");
  // An invalid folder is completed but not tidied: the slash stays.
  EXPECT_EQ(frame.getControlText(L"pathedit"), L"Q:/不存在\\tallis\\Vireo9\\");
  EXPECT_TRUE(visible(frame, L"errorpathnoticeui"));
  EXPECT_FALSE(installEnabled(frame));
  // Two clicks leave the agreement ticked again. The button must still stay disabled, because the
  // folder is still invalid.
  click(frame, L"acceptprotocolopt");
  click(frame, L"acceptprotocolopt");
  // Confirms the option ended selected, so the disabled button can only come from the invalid
  // folder.
  ASSERT_TRUE(frame.isOptionSelected(L"acceptprotocolopt"));
  EXPECT_FALSE(installEnabled(frame));
  // A valid folder takes the notice away again.
  typeFolder(frame, L"D:\\Games");
  EXPECT_FALSE(visible(frame, L"errorpathnoticeui"));
  // The button is enabled again because the agreement is still ticked.
  EXPECT_TRUE(installEnabled(frame));
}

TEST_F(MainFrameTest, AFolderTypedWithEitherSlashIsTakenAndTidied) {
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"userdefinitionBtn");
  struct Case {
    const wchar_t* typed;
    const wchar_t* shown;
  };
  // Every result uses backslashes only and ends in one. A bare drive root gains the suffix ("C:\"
  // becomes "C:\tallis\Vireo9\"), while a named folder is kept as typed ("D:/Games/Vireo" becomes
  // "D:\Games\Vireo\").
  for (const Case& c : {Case{L"D:/Games/Vireo", L"D:\\Games\\Vireo\\"}, Case{L"C:\\Apps\\Vireo", L"C:\\Apps\\Vireo\\"},
                        Case{L"D:/Mixed\\Vireo", L"D:\\Mixed\\Vireo\\"}, Case{L"C:\\", L"C:\\tallis\\Vireo9\\"}}) {
    SCOPED_TRACE(utility::ustring::wideToUtf8(c.typed));
    typeFolder(frame, c.typed);
    EXPECT_EQ(frame.getControlText(L"pathedit"), c.shown);
    // The model's install path must equal what the box shows, so the shown folder is the one
    // installed to.
    EXPECT_EQ(model().getInstallPath(), c.shown);
    EXPECT_EQ(messageBox(), nullptr) << "a typed folder gets no solid-state advice";
  }
}

TEST_F(MainFrameTest, TheCustomPanelMakesTheWindow444HighAndBack400) {
  BXDownloaderMainFrame& frame = openMainFrame();
  EXPECT_EQ(height(frame), 400);
  EXPECT_FALSE(visible(frame, L"userdefinitionsui"));
  // Opening the panel adds 44 pixels (400 to 444) to the window itself.
  click(frame, L"userdefinitionBtn");
  EXPECT_EQ(height(frame), 444);
  EXPECT_TRUE(visible(frame, L"userdefinitionsui"));
  EXPECT_TRUE(visible(frame, L"backLayout"));
  EXPECT_FALSE(visible(frame, L"userdefinitionLayout"));
  // isOwnVisible reads the control's own flag rather than its parents', so this shows that the
  // spacer itself was hidden.
  EXPECT_FALSE(frame.findControl(L"spaceDefineControl")->isOwnVisible());
  EXPECT_EQ(frame.getWindowRect().top, 340) << "the window grows downwards";
  // The resize passes through OnSize, which logs the new size.
  EXPECT_TRUE(log_.has("BXDownloaderMainFrame::OnSize", L"OnSize, w = 640, h = 444"));
  click(frame, L"backBtn");
  EXPECT_EQ(height(frame), 400);
  EXPECT_TRUE(frame.findControl(L"spaceDefineControl")->isOwnVisible());
  EXPECT_FALSE(visible(frame, L"userdefinitionsui"));
}

TEST_F(MainFrameTest, AFolderWithEmulatorDataReadsOverwriteAndLocksThePathBox) {
  // A vms folder inside the chosen folder marks it as holding emulator data.
  std::filesystem::create_directories(sandbox_.driveRoot('D') + "/Games/Vireo9/vms");
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"userdefinitionBtn");
  chooseFolder(frame, L"D:\\Games\\Vireo9");
  EXPECT_EQ(frame.getControlText(L"pathedit"), L"D:\\Games\\Vireo9\\");
  EXPECT_EQ(frame.getControlText(L"installnowbtn"), L"覆盖安装");
  // With data found, the path box is disabled, so the folder can no longer be typed over.
  EXPECT_FALSE(frame.findControl(L"pathedit")->isEnabled());
  // D: is the drive the advice recommends, so choosing a folder there raises no box.
  EXPECT_EQ(messageBox(), nullptr) << "the best drive gets no advice";
}

TEST_F(MainFrameTest, AHardDiskFolderFromTheChooserGetsTheSolidStateAdvice) {
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"userdefinitionBtn");
  chooseFolder(frame, L"C:\\Games");
  // The chosen folder is completed with the tallis\Vireo9 suffix before the advice appears.
  EXPECT_EQ(frame.getControlText(L"pathedit"), L"C:\\Games\\tallis\\Vireo9\\");
  msg::MessageBoxWindow* advice = messageBox();
  ASSERT_NE(advice, nullptr);
  EXPECT_EQ(advice->getControlText(L"titlelabel"), L"安装建议");
  EXPECT_EQ(advice->content(), L"检测到C盘是机械硬盘，会使模拟器卡顿、加载慢。需要换成更流畅的固态硬盘(D盘)吗？");
  EXPECT_EQ(buttonTexts(*advice), (std::vector<std::wstring>{L"不，谢谢", L"好的"}));
  // Accepting the advice swaps the folder for the proposed one on D:.
  clickButton(*advice, L"好的");
  // Boxes hide before their action runs, so settle is needed for the accepted action to change the
  // folder.
  settle();
  EXPECT_EQ(frame.getControlText(L"pathedit"), L"D:\\tallis\\Vireo9\\");
  EXPECT_EQ(model().getInstallPath(), L"D:\\tallis\\Vireo9\\");
}

TEST_F(MainFrameTest, LeavingAnInstallationAsksFirstAndCancelKeepsIt) {
  // An installation of this edition, found through the registry.
  const std::string installed = sandbox_.driveRoot('D') + "/Old/Vireo9";
  std::filesystem::create_directories(installed + "/vms");
  writeHostFile(installed + "/varedori.exe", "x");
  ASSERT_EQ(platform::registry::createKey(HKEY_CURRENT_USER, L"Software\\tallis\\Vireo9"), ERROR_SUCCESS);
  ASSERT_EQ(platform::registry::writeValue(HKEY_CURRENT_USER, L"Software\\tallis\\Vireo9", L"InstallDir",
                                           L"D:\\Old\\Vireo9\\"),
            ERROR_SUCCESS);
  BXDownloaderMainFrame& frame = openMainFrame();
  // The registry's folder replaces the proposed one, and the button reads as an overwrite.
  EXPECT_EQ(frame.getControlText(L"pathedit"), L"D:\\Old\\Vireo9\\");
  EXPECT_EQ(frame.getControlText(L"installnowbtn"), L"覆盖安装");
  click(frame, L"userdefinitionBtn");
  // With an installation found, the chooser button first raises a warning instead of opening the
  // chooser.
  click(frame, L"browsebtn");
  msg::MessageBoxWindow* warning = messageBox();
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(warning->content(), L"检测到已安装模拟器，更改路径将无法读取已有数据。确定更改吗？");
  EXPECT_EQ(OffscreenFolderChooser::openOne(), nullptr) << "the chooser waits for the answer";
  // Cancel must not open the chooser, not even after the queued work has run.
  clickButton(*warning, L"取消");
  settle();
  EXPECT_EQ(OffscreenFolderChooser::openOne(), nullptr);
  click(frame, L"browsebtn");
  // A second press shows the warning again; confirming it lets the chooser open.
  clickButton(*messageBox(), L"确定");
  settle();
  EXPECT_NE(OffscreenFolderChooser::openOne(), nullptr);
}

class CrampedMachineTest : public MainFrameTest {
 protected:
  // C: gets 8000 MiB free and D: 8191 MiB, both just under the 8192 MiB (8 GB) that the refusal
  // names.
  CrampedMachineTest() : MainFrameTest("", {{'C', "\"freeMiB\": 8000"}, {'D', "\"freeMiB\": 8191"}}) {}
};

TEST_F(CrampedMachineTest, TooLittleSpaceRefusesTheStartAndStaysOnTheSetUpPage) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // The proposed folder stays on D:, so its 8191 MiB is what gets checked.
  ASSERT_EQ(model().getInstallPath(), L"D:\\tallis\\Vireo9\\");
  click(frame, L"installnowbtn");
  msg::MessageBoxWindow* box = messageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getControlText(L"titlelabel"), L"提示");
  EXPECT_EQ(box->content(), L"该目录磁盘空间不足8GB，请清理后重试");
  EXPECT_EQ(buttonTexts(*box), std::vector<std::wstring>{L"我知道了"});
  // The refusal leaves both the page and the model's state where they were.
  EXPECT_EQ(page(frame), BXDownloaderMainFrame::kSetupPage);
  EXPECT_EQ(model().getState(), kStateIdle);
  EXPECT_EQ(reported("downloader_start_install_fail"),
            (std::vector<ReportedEvent>{{"downloader_start_install_fail", "space_notEnough"}}));
}

TEST_F(MainFrameTest, TheInstallButtonStartsTheDownloadOnTheProgressPage) {
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"userdefinitionBtn");
  // Starting with the custom panel open also checks that the panel closes.
  click(frame, L"installnowbtn");
  EXPECT_EQ(page(frame), BXDownloaderMainFrame::kProgressPage);
  EXPECT_EQ(height(frame), 400) << "the panel closes";
  EXPECT_EQ(model().getState(), kStateDownloading);
  EXPECT_EQ(frame.getControlText(L"installprogresslabel"), L"正在下载模拟器 ...");
  EXPECT_EQ(reported("downloader_start_install").size(), 1u);
}

TEST_F(MainFrameTest, TheCloseButtonBeforeTheDownloadAsksAndLeavingReportsNormal) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // Before the download, the close button asks through a DownloaderBox rather than a message box.
  click(frame, L"closebtn");
  auto* box = topWindow<DownloaderBox>(L"DownloaderBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getControlText(L"descriptlabel"), L"确定退出安装程序吗？");
  EXPECT_EQ(box->getControlText(L"btnLeft"), L"确定");
  EXPECT_EQ(box->getControlText(L"btnRight"), L"取消");
  // btnLeft confirms: the window hides at once, and runUntilQuit waits for the message loop to
  // end.
  click(*box, L"btnLeft");
  EXPECT_FALSE(hostOf(frame)->isVisible());
  EXPECT_TRUE(runUntilQuit());
  const std::vector<ReportedEvent> events = reportedEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), ReportedEvent{"user_cancel", "normal"}), 1);
  // No download ran, so leaving must not report a download failure.
  for (const auto& e : events) EXPECT_NE(e.key, "download_fail");
}

TEST_F(MainFrameTest, WhileDownloadingTheExitBoxOffersToContinue) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // Starting moves the model to downloading, which changes the exit box's question and buttons.
  click(frame, L"installnowbtn");
  // The window manager's close (Alt+F4) is the close button.
  hostOf(frame)->requestClose();
  auto* box = topWindow<DownloaderBox>(L"DownloaderBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getControlText(L"descriptlabel"), L"退出后下载将会停止，确定退出吗？");
  EXPECT_EQ(box->getControlText(L"btnLeft"), L"退出");
  EXPECT_EQ(box->getControlText(L"btnRight"), L"继续下载");
  // btnRight continues: the box is dropped and the download goes on.
  click(*box, L"btnRight");
  settle();
  EXPECT_EQ(frame.exitBox(), nullptr);
  EXPECT_TRUE(hostOf(frame)->isVisible());
  EXPECT_EQ(model().getState(), kStateDownloading);
  // Asking twice replaces the box.
  click(frame, L"closebtn");
  // The second request replaces the first box, so only one DownloaderBox is visible.
  click(frame, L"closebtn");
  settle();
  EXPECT_EQ(visibleWindowsOf(L"DownloaderBox"), 1);
  ASSERT_NE(frame.exitBox(), nullptr);
  click(*frame.exitBox(), L"btnLeft");
  EXPECT_TRUE(runUntilQuit());
  const std::vector<ReportedEvent> events = reportedEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), ReportedEvent{"user_cancel", "downloading"}), 1);
  // Leaving during the download reports both the cancel, with phase downloading, and a download
  // failure with reason user_cancel.
  EXPECT_EQ(std::count(events.begin(), events.end(), ReportedEvent{"download_fail", "user_cancel"}), 1);
}

TEST_F(MainFrameTest, TheCloseButtonWhileInstallingOnlyAsksNotToLeave) {
  BXDownloaderMainFrame& frame = openMainFrame();
  model().startInstall();  // its end is posted and cannot run before the click
  // While installing, the close button shows a one-button message box and no DownloaderBox.
  click(frame, L"closebtn");
  msg::MessageBoxWindow* box = messageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->content(), L"正在安装模拟器，请不要退出");
  EXPECT_EQ(buttonTexts(*box), std::vector<std::wstring>{L"好的"});
  EXPECT_EQ(topWindow(L"DownloaderBox"), nullptr);
  clickButton(*box, L"好的");
  settle();
  EXPECT_TRUE(hostOf(frame)->isVisible());
  // Acknowledging keeps both the window and the main frame alive.
  EXPECT_NE(mainFrame(), nullptr);
}

TEST_F(MainFrameTest, ClosingAFinishedWindowReportsInstalledAndEndsTheLoop) {
  BXDownloaderMainFrame& frame = openMainFrame();
  frame.markInstallError();  // finished, as after the full installer's error
  // A finished window closes without asking.
  click(frame, L"closebtn");
  EXPECT_TRUE(runUntilQuit());
  EXPECT_EQ(mainFrame(), nullptr) << "the window is destroyed";
  // peekInstance is null, so the model was shut down when the window ended.
  EXPECT_EQ(BXDownloaderModel::peekInstance(), nullptr) << "its end shut the model down";
  EXPECT_TRUE(log_.has("BXDownloaderMainFrame::OnDestroy", L"rootwindow onDestroy!!!!"));
  EXPECT_EQ(reported("user_cancel"), (std::vector<ReportedEvent>{{"user_cancel", "installed"}}));
}

TEST_F(MainFrameTest, LinksOpenInTheBrowserAndAreReported) {
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"protocollinkbtn");
  // The address is built from the backend's port, so it matches whichever port the local backend
  // took.
  const std::string licence = "https://127.0.0.1:" + std::to_string(backend_->port()) + "/zky/xukeXieyi.html";
  // openedAddresses collects every address handed to the browser, and find matches the licence
  // address within it.
  EXPECT_NE(openedAddresses().find(licence), std::string::npos) << openedAddresses();
  EXPECT_EQ(reported("downloader_jump").size(), 1u);
}

TEST_F(MainFrameTest, TheTitleShowsTheDisplayVersionOnceKnown) {
  BXDownloaderMainFrame& frame = openMainFrame();
  PlayerAddress address = model().getPlayerAddress();
  // Only versionShow changes; the title gains it after a space within 3000.
  address.versionShow = L"9.1";
  model().setPlayerAddress(address);
  EXPECT_TRUE(runLoopUntil([&] { return frame.getControlText(L"titlename") == L"拓岚模拟器 9.1"; }, 3000));
}

}  // namespace
}  // namespace windows_tests
