// What the main window makes of the model's notifications: the download's
// byte counts, the simulated install percentage, what follows the end of the
// installation, the running-emulator and no-network boxes, the
// download-failure box and the game's branding.
#include "model/completion_plan.h"
#include "ui/download_progress_text.h"
#include "ui/downloader_error_box.h"
#include "ui/toolkit/progress_ui.h"
#include "ui/toolkit/tab_layout_ui.h"
#include "gameconfig/png_pictures.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

// Relative to the sandbox's D: drive; installHost joins the two.
constexpr const char* kInstallFolder = "tallis/Vireo9";  // on D:, the proposed folder

TEST(DownloadProgressText, FormatsTheReceivedAndTotalSizes) {
  struct Case {
    long long received, total;
    const wchar_t* text;
  };
  // Received sizes of 1 MiB or more show whole megabytes, smaller ones kilobytes, and below 1 KiB
  // bytes: 2048 gives 2KB, 1048575 gives 1024KB (1023.999 rounded) and 512 gives 512B. A zero
  // received size or a zero total gives an empty text.
  const Case cases[] = {
      {524288000, 1073741824, L"500M<c 8a8a8c> / 1024M</c>"},
      {2048, 1073741824, L"2KB<c 8a8a8c> / 1024M</c>"},
      {1572864, 3145728, L"2M<c 8a8a8c> / 3M</c>"},  // 1.5 rounds as "%0.0f" does
      {1048575, 5242880, L"1024KB<c 8a8a8c> / 5M</c>"},
      {512, 1048576, L"512B<c 8a8a8c> / 1M</c>"},
      {1, 1048576, L"1B<c 8a8a8c> / 1M</c>"},
      // Counts beyond 2 GiB arrive as the low 32 bits; read unsigned they stay right.
      {3221225472LL, 4294967295LL, L"3072M<c 8a8a8c> / 4096M</c>"},
      {0, 1048576, L""},
      {1048576, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    // Each count passes through uint32 and then int, as a 32-bit notification carries it.
    // 3221225472 becomes a negative int, so the expected 3072M shows it is read back unsigned.
    EXPECT_EQ(progress_text::downloadedText(static_cast<int>(static_cast<std::uint32_t>(c.received)),
                                            static_cast<int>(static_cast<std::uint32_t>(c.total))),
              c.text);
  }
}

TEST(DownloadProgressText, TheBarShowsAtLeastThreeAndTheInstallPercentageClimbs) {
  // Values under 3, including 0, are raised to 3 so the bar always shows; larger values pass
  // through.
  EXPECT_EQ(progress_text::downloadBarValue(2), 3);
  EXPECT_EQ(progress_text::downloadBarValue(0), 3);
  EXPECT_EQ(progress_text::downloadBarValue(48), 48);
  EXPECT_EQ(progress_text::percentText(93), L"93%");
  // The install percentage climbs by 5 up to 93 (3 to 8, 88 to 93) and by 1 after that.
  EXPECT_EQ(progress_text::nextInstallPercent(3), 8);
  EXPECT_EQ(progress_text::nextInstallPercent(88), 93);
  EXPECT_EQ(progress_text::nextInstallPercent(93), 94);
}

class ProgressTest : public WindowsTest {
 protected:
  using WindowsTest::WindowsTest;

  // The bar's value, driven by both the download progress and the simulated install progress.
  static int bar(BXDownloaderMainFrame& frame) {
    return frame.findControl<DuiLib::CProgressUI>(L"installprogressbar")->getValue();
  }
  static int page(BXDownloaderMainFrame& frame) {
    return frame.findControl<DuiLib::CTabLayoutUI>(L"maintab")->getCurSel();
  }
  // Host path of the install folder under the sandbox's D: drive.
  std::string installHost() const { return sandbox_.driveRoot('D') + "/" + kInstallFolder; }
  // The emulator stand-in as the installed varedori.exe.
  void placeEmulator() { installProgram(binFile("standin-emulator"), installHost() + "/varedori.exe"); }
  // The argument texts the emulator was started with (waits a moment for
  // `count` of them).
  std::vector<std::string> emulatorStarts(size_t count) {
    // Each emulator start appends a line to this file beside the program; the "arguments" field of
    // each line is returned.
    const std::string record = installHost() + "/varedori-starts.txt";
    // When no start is expected, the wait is only 300, so the check stays quick; an expected start
    // gets up to 10000.
    waitForFile(record, count ? 10000 : 300);
    std::vector<std::string> starts;
    // Then polls every 20 ms, at most 200 times (about 4 s), until the file holds `count` lines.
    for (int i = 0; i < 200 && hostFileExists(record) && recordLines(record).size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A missing file means no start happened and yields an empty list.
    if (!hostFileExists(record)) return starts;
    for (const auto& line : recordLines(record)) starts.push_back(textOf(*line, "arguments"));
    return starts;
  }
};

TEST_F(ProgressTest, DownloadProgressShowsTheSizesAndTheBar) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // A negative percentage with zero sizes is the state before the download's size is known.
  frame.onDownloadProgress(-1, 0, 0);
  EXPECT_EQ(frame.getControlText(L"installprogresslabel"), L"正在获取模拟器信息");
  EXPECT_EQ(frame.getControlText(L"filenamelabel"), L"");
  frame.onDownloadProgress(48, 524288000, 1073741824);
  EXPECT_EQ(frame.getControlText(L"installprogresslabel"), L"正在下载模拟器 ...");
  EXPECT_EQ(frame.getControlText(L"filenamelabel"), L"500M<c 8a8a8c> / 1024M</c>");
  EXPECT_EQ(bar(frame), 48);
  frame.onDownloadProgress(2, 2048, 1073741824);
  // 2 percent shows as 3 on the bar, its minimum.
  EXPECT_EQ(bar(frame), 3);
  EXPECT_EQ(frame.getControlText(L"filenamelabel"), L"2KB<c 8a8a8c> / 1024M</c>");
  // Nothing of a notice without a total.
  frame.onDownloadProgress(60, 2048, 0);
  // The bar also keeps 3 although 60 was sent, so the whole notification is ignored.
  EXPECT_EQ(bar(frame), 3);
  EXPECT_EQ(frame.getControlText(L"filenamelabel"), L"2KB<c 8a8a8c> / 1024M</c>");
}

TEST_F(ProgressTest, AfterTheDownloadTheInstallPercentageClimbsTo99AndStays) {
  BXDownloaderMainFrame& frame = openMainFrame();
  // The download's end moves the model to installing, with the text and the bar starting at 3.
  frame.onDownloadSucceeded();
  EXPECT_EQ(frame.getControlText(L"installprogresslabel"), L"正在安装模拟器 ...");
  EXPECT_EQ(frame.getControlText(L"filenamelabel"), L"3%");
  EXPECT_EQ(bar(frame), 3);
  EXPECT_EQ(model().getState(), kStateInstalling);
  // The timer's steps, one a second.
  std::vector<std::wstring> shown;
  // Each call stands for one timer tick. The first tick still shows 3%; then 3 + 5 × 17 = 88 at
  // index 17, 93 at index 18, and +1 per tick up to 99 at index 24.
  for (int second = 1; second <= 27; ++second) {
    frame.stepInstallProgress();
    shown.push_back(frame.getControlText(L"filenamelabel"));
  }
  EXPECT_EQ(shown[0], L"3%");
  EXPECT_EQ(shown[1], L"8%");
  EXPECT_EQ(shown[17], L"88%") << "after 18 seconds";
  EXPECT_EQ(shown[18], L"93%");
  EXPECT_EQ(shown[19], L"94%");
  EXPECT_EQ(shown[24], L"99%") << "after 25 seconds";
  EXPECT_EQ(shown[26], L"99%");
  // The bar stops at 99 too.
  EXPECT_EQ(bar(frame), 99);
}

TEST_F(ProgressTest, ASuccessWithNothingToDeliverEndsOnTheFinishPageWhoseButtonStartsTheEmulator) {
  // The program is placed so that any start would leave a record.
  placeEmulator();
  BXDownloaderMainFrame& frame = openMainFrame();
  // Success with an empty game offer lands on the finish page with the bar at 100 and starts
  // nothing yet.
  frame.onInstallFinished(true);
  EXPECT_EQ(page(frame), BXDownloaderMainFrame::kFinishPage);
  EXPECT_TRUE(frame.finished());
  EXPECT_EQ(bar(frame), 100);
  EXPECT_TRUE(emulatorStarts(0).empty());
  // The finish page's button hides the window, ends the loop and starts the emulator once with
  // empty arguments.
  click(frame, L"tastenowbtn");
  EXPECT_FALSE(hostOf(frame)->isVisible());
  EXPECT_TRUE(runUntilQuit());
  EXPECT_EQ(emulatorStarts(1), std::vector<std::string>{""});
}

TEST_F(ProgressTest, AFailedInstallationFreezesTheProgressPageAndStartsNothing) {
  placeEmulator();
  // A game id and a package are set so that the failure has to win over a game waiting to start.
  model().gameId = L"1024";  // even with a game to start
  GameOffer offer = model().getGameOffer();
  offer.packageName = L"com.example.game";
  model().setGameOffer(offer);
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"installnowbtn");
  // A failed end stays on the progress page but still counts as finished.
  frame.onInstallFinished(false);
  EXPECT_EQ(page(frame), BXDownloaderMainFrame::kProgressPage);
  EXPECT_TRUE(frame.finished());
  EXPECT_TRUE(hostOf(frame)->isVisible());
  // False means the loop did not end within the short wait.
  EXPECT_FALSE(runUntilQuit(300)) << "the installer stays open";
  EXPECT_TRUE(emulatorStarts(0).empty());
  // No call_zud event is reported, so no game call followed the failure.
  for (const auto& e : reportedEvents()) EXPECT_NE(e.key, "call_zud");
}

TEST_F(ProgressTest, AfterTheFullInstallersErrorTheEndChangesNothing) {
  BXDownloaderMainFrame& frame = openMainFrame();
  click(frame, L"installnowbtn");
  frame.onDownloadSucceeded();
  // This message from the full installer sets installError, as the assertion confirms.
  controller_.onHandleWindowIPC(11124, 5, 0);
  ASSERT_TRUE(frame.installError());
  const int before = bar(frame);
  // A later success changes neither the page nor the bar.
  frame.onInstallFinished(true);
  EXPECT_EQ(page(frame), BXDownloaderMainFrame::kProgressPage);
  EXPECT_EQ(bar(frame), before);
}

TEST_F(ProgressTest, AGameItemWithAnAddressOpensTheGamePage) {
  GameItem item;
  item.apkUrl = L"https://127.0.0.1:9/game.apk";
  item.packageName = L"com.example.game";
  item.appName = L"天空之城";
  GameOffer offer = model().getGameOffer();
  offer.items.push_back(item);
  model().setGameOffer(offer);
  BXDownloaderMainFrame& frame = openMainFrame();
  frame.onInstallFinished(true);
  // An item with an apk address opens the game page and downloads the game, so the window is not
  // finished.
  EXPECT_EQ(page(frame), BXDownloaderMainFrame::kGamePage);
  EXPECT_EQ(frame.getControlText(L"apkinstallprogresslabel"), L"正在下载游戏 ...");
  EXPECT_EQ(frame.gameName(), L"天空之城");
  EXPECT_FALSE(frame.finished());
  EXPECT_FALSE(runUntilQuit(300)) << "the window stays open";
}

TEST_F(ProgressTest, AGameItemWithAnIdStartsTheEmulatorWithItAndLeaves) {
  placeEmulator();
  GameItem item;
  item.packageName = L"com.example.game";
  // An item with a game id and no address starts the emulator with the package and the id, then
  // closes the installer.
  item.gameId = L"1024";
  GameOffer offer = model().getGameOffer();
  offer.items.push_back(item);
  model().setGameOffer(offer);
  BXDownloaderMainFrame& frame = openMainFrame();
  frame.onInstallFinished(true);
  EXPECT_FALSE(hostOf(frame)->isVisible());
  EXPECT_TRUE(runUntilQuit());
  // The arguments are joined by '|', with an empty apk field first.
  EXPECT_EQ(emulatorStarts(1), std::vector<std::string>{"apk=|show=true|package=com.example.game|downloadgameid=1024"});
}

TEST_F(ProgressTest, AFailedDownloadOffersARetryThatStartsItAgain) {
  BXDownloaderMainFrame& frame = openMainFrame();
  PlayerAddress address;
  address.url = L"https://127.0.0.1:9/zkinst.exe";
  address.urlSpare = L"https://127.0.0.1:9/spare/zkinst.exe";
  address.version = L"9.1.2";
  model().setPlayerAddress(address);
  frame.onDownloadFailed();
  // The second failure shows the same box again rather than a second one.
  frame.onDownloadFailed();  // one box, shown again
  EXPECT_EQ(visibleWindowsOf(L"DownloaderErrorBox"), 1);
  ASSERT_NE(frame.errorBox(), nullptr);
  // The browser button opens the spare address, not the main one, and leaves the box open.
  click(*frame.errorBox(), L"browserBtn");
  EXPECT_NE(openedAddresses().find("https://127.0.0.1:9/spare/zkinst.exe"), std::string::npos);
  EXPECT_NE(frame.errorBox(), nullptr) << "the box stays open";
  // Each download run writes this log line, so a retry shows up as one more.
  const size_t downloads = loggedCount("_threadDownloadPlayer by ie");
  click(*frame.errorBox(), L"tryBtn");
  settle();
  EXPECT_EQ(loggedCount("_threadDownloadPlayer by ie"), downloads + 1) << "the download runs again";
  // Against a closed port it fails again, and the box comes back.
  ASSERT_TRUE(runLoopUntil([&] { return frame.errorBox() != nullptr; }, 10000));
  // Three failures are reported: the two direct calls and the retried download.
  EXPECT_EQ(reported("download_fail"), (std::vector<ReportedEvent>{{"download_fail", "network_error"},
                                                                  {"download_fail", "network_error"},
                                                                  {"download_fail", "network_error"}}));
}

TEST_F(ProgressTest, TheDownloadFailureBoxsTitleBarButtonEndsTheInstaller) {
  BXDownloaderMainFrame& frame = openMainFrame();
  frame.onDownloadFailed();
  ASSERT_NE(frame.errorBox(), nullptr);
  const size_t downloads = loggedCount("_threadDownloadPlayer by ie");
  // The title bar's button is the first "btnCancel".
  click(*frame.errorBox(), L"btnCancel");
  EXPECT_TRUE(runUntilQuit());
  settle();  // the box's own close, still queued behind the quit
  EXPECT_EQ(frame.errorBox(), nullptr);
  EXPECT_EQ(loggedCount("_threadDownloadPlayer by ie"), downloads) << "no retry";
  // The window manager's close (Alt+F4) does the same.
  frame.onDownloadFailed();
  ASSERT_NE(frame.errorBox(), nullptr);
  hostOf(*frame.errorBox())->requestClose();
  EXPECT_TRUE(runUntilQuit());
  settle();
  EXPECT_EQ(frame.errorBox(), nullptr);
  EXPECT_EQ(loggedCount("_threadDownloadPlayer by ie"), downloads) << "no retry";
}

TEST_F(ProgressTest, TheBrandingShowsTheGamesBackgroundOrItsIconAndName) {
  BXDownloaderMainFrame& frame = openMainFrame();
  const std::string icon = sandbox_.appDataHost() + "/vuriviredori/icon.png";
  // A 128 x 256 RGBA picture is written where the Windows path given to onAppInfo points in the
  // sandbox.
  writeHostFile(icon, gameconfig_tests::makePng(128, 256, gameconfig_tests::PngKind::Rgba8));
  frame.onAppInfo(L"", L"C:\\Users\\tester\\AppData\\Roaming\\vuriviredori\\icon.png", L"天空之城");
  auto* iconControl = frame.findControl<BXImageControl>(L"iconControl");
  // A decodable icon turns on the control's own picture.
  EXPECT_TRUE(iconControl->ownPicture());
  EXPECT_TRUE(iconControl->hasDecodedPicture());
  EXPECT_EQ(frame.getControlText(L"nameLabel"), L"天空之城");
  // With no background given, the mask stays hidden.
  EXPECT_FALSE(frame.findControl(L"maskLayerControl")->isVisible());

  // A background that is no picture changes nothing (the window would be blank).
  writeHostFile(sandbox_.appDataHost() + "/vuriviredori/bg.jpg", std::string(8000, 'j'));
  frame.onAppInfo(L"C:\\Users\\tester\\AppData\\Roaming\\vuriviredori\\bg.jpg", L"", L"");
  EXPECT_EQ(frame.findControl(L"backgroundImage")->getBkImage(), L"bg.png");
  EXPECT_TRUE(frame.findControl(L"iconControl")->isVisible());

  writeHostFile(sandbox_.appDataHost() + "/vuriviredori/bg.jpg",
                gameconfig_tests::makePng(640, 400, gameconfig_tests::PngKind::Rgb8));
  // A decodable background replaces bg.png with its own path, shows the mask and hides the icon
  // and the name.
  frame.onAppInfo(L"C:\\Users\\tester\\AppData\\Roaming\\vuriviredori\\bg.jpg", L"", L"");
  EXPECT_EQ(frame.findControl(L"backgroundImage")->getBkImage(), L"C:\\Users\\tester\\AppData\\Roaming\\vuriviredori\\bg.jpg");
  EXPECT_TRUE(frame.findControl(L"maskLayerControl")->isVisible());
  EXPECT_FALSE(frame.findControl(L"iconControl")->isVisible());
  EXPECT_FALSE(frame.findControl(L"nameLabel")->isVisible());
}

class RunningEmulatorTest : public ProgressTest {
 protected:
  // The emulator from an earlier installation runs.
  void startEmulator() {
    placeEmulator();
    platform::StartOptions options;
    // The quoted path is the Windows name of where placeEmulator put the program.
    emulator_ = platform::Process::start(L"\"D:\\tallis\\Vireo9\\varedori.exe\"", options);
    ASSERT_TRUE(emulator_);
    // Waiting for the start record ensures the process runs before the frame opens and checks for
    // it.
    ASSERT_TRUE(waitForFile(installHost() + "/varedori-starts.txt"));
  }
  // Looks for the emulator by executable name in a snapshot of the running processes.
  bool emulatorRuns() {
    std::vector<platform::ProcessEntry> snapshot;
    platform::snapshotProcesses(snapshot);
    for (const auto& entry : snapshot) {
      if (entry.exeName == L"varedori.exe") return true;
    }
    return false;
  }
  std::unique_ptr<platform::Process> emulator_;
};

TEST_F(RunningEmulatorTest, ContinuingEndsTheRunningEmulatorAndTheSetUpGoesOn) {
  startEmulator();
  BXDownloaderMainFrame& frame = openMainFrame();
  // The running emulator is detected when the window opens, and a message box asks about it.
  msg::MessageBoxWindow* box = messageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->getControlText(L"titlelabel"), L"提示");
  EXPECT_EQ(box->content(), L"检测到模拟器正在运行，继续安装将会退出");
  EXPECT_EQ(buttonTexts(*box), (std::vector<std::wstring>{L"取消安装", L"继续安装"}));
  EXPECT_TRUE(frame.findControl(L"installnowbtn")->isVisible()) << "the box does not block the page";
  // Continuing ends the emulator and leaves the set-up page ready.
  clickButton(*box, L"继续安装");
  settle();
  EXPECT_FALSE(emulatorRuns());
  EXPECT_TRUE(frame.findControl(L"installnowbtn")->isVisible());
  EXPECT_FALSE(frame.findControl(L"preReadyLabel")->isVisible());
  EXPECT_NE(mainFrame(), nullptr);
}

TEST_F(RunningEmulatorTest, CancellingClosesTheInstaller) {
  startEmulator();
  openMainFrame();
  ASSERT_NE(messageBox(), nullptr);
  // Cancelling ends the installer and leaves the emulator running.
  clickButton(*messageBox(), L"取消安装");
  EXPECT_TRUE(runUntilQuit());
  EXPECT_EQ(mainFrame(), nullptr);
  EXPECT_TRUE(emulatorRuns()) << "nothing was ended";
}

class NoNetworkTest : public ProgressTest {
 protected:
  // The sandbox's network reports not connected.
  NoNetworkTest() : ProgressTest(R"("connected": false)") {}
};

TEST_F(NoNetworkTest, TheBoxRetriesTheCheckAndExitEndsTheInstaller) {
  BXDownloaderMainFrame& frame = openMainFrame(false);
  // The no-network box comes only after the check, hence openMainFrame(false) and the wait.
  ASSERT_TRUE(runLoopUntil([] { return messageBox() != nullptr; }));
  msg::MessageBoxWindow* box = messageBox();
  EXPECT_EQ(box->getControlText(L"titlelabel"), L"提示");
  EXPECT_EQ(box->content(), L"网络连接失败，请检查网络后重试");
  EXPECT_EQ(buttonTexts(*box), (std::vector<std::wstring>{L"退出", L"重试"}));
  EXPECT_TRUE(frame.findControl(L"preReadyLabel")->isVisible());
  EXPECT_FALSE(frame.findControl(L"installnowbtn")->isVisible());
  // Each failed check logs "no net!!", so a retry shows up as one more line.
  const size_t checks = loggedCount("no net!!");
  clickButton(*box, L"重试");
  // Retry runs the check again; it fails again and brings a new box.
  ASSERT_TRUE(runLoopUntil([&] { return loggedCount("no net!!") > checks && messageBox() != nullptr; }));
  clickButton(*messageBox(), L"退出");
  EXPECT_TRUE(runUntilQuit());
}

}  // namespace
}  // namespace windows_tests
