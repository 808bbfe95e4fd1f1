// The game page: the window's game thread downloads the game packages from
// the stand-in back end, installs them through the stand-in console and
// starts the stand-in emulator on the last game; the page's texts while it
// does; packages that do not arrive whole; a console that never ends; and
// the window's end while a package is still downloading.
#include "config/installer_contract.h"
#include "model/game_file_names.h"
#include "ui/game_progress_text.h"
#include "ui/toolkit/progress_ui.h"
#include "ui/toolkit/tab_layout_ui.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

constexpr const char* kInstallFolder = "tallis/Vireo9";  // on D:, the proposed folder
constexpr std::int64_t kMiB = 1048576;

TEST(GameProgressText, FormatsTheGamesDownload) {
  struct Case {
    std::int64_t received, total;
    const wchar_t* text;
    int bar;
  };
  const Case cases[] = {
      {900 * 1024, 2 * kMiB, L"900KB<c 8a8a8c> / 2M</c>", 43},
      {2 * kMiB / 100 * 2 + 10, 2 * kMiB, L"40KB<c 8a8a8c> / 2M</c>", 3},  // 2 %
      {kMiB / 100 + 1, kMiB, L"10KB<c 8a8a8c> / 1M</c>", 3},               // 1 %
      {3 * kMiB + kMiB / 2, 10 * kMiB, L"3M<c 8a8a8c> / 10M</c>", 35},      // whole units, truncated
      {1023, 5 * kMiB, L"0KB<c 8a8a8c> / 5M</c>", 0},
      {5 * kMiB, 5 * kMiB, L"5M<c 8a8a8c> / 5M</c>", 99},
      {12 * kMiB, 10 * kMiB, L"12M<c 8a8a8c> / 10M</c>", 99},  // more than the assumed total
      {6 * 1024 * kMiB, 8 * 1024 * kMiB, L"6144M<c 8a8a8c> / 8192M</c>", 75},  // beyond 4 GiB
      {kMiB, 0, L"1M<c 8a8a8c> / 0M</c>", 0},  // no total: no division
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    EXPECT_EQ(game_progress_text::downloadedText(c.received, c.total), c.text);
    EXPECT_EQ(game_progress_text::barValue(game_progress_text::percentOf(c.received, c.total)), c.bar);
  }
  EXPECT_EQ(game_progress_text::downloadLabel(1, 1), L"正在下载游戏 ...");
  EXPECT_EQ(game_progress_text::downloadLabel(1, 2), L"正在下载游戏 ... (1/2)");
  EXPECT_EQ(game_progress_text::downloadLabel(2, 2), L"正在下载游戏 ... (2/2)");
}

TEST(GameProgressText, TheInstallStageStepsFrom1To3AndStopsAt98After96Ticks) {
  std::vector<int> shown;
  int percent = 0;
  for (int tick = 1; tick <= 100; ++tick) shown.push_back(percent = game_progress_text::nextInstallStagePercent(percent));
  EXPECT_EQ(shown[0], 3);
  EXPECT_EQ(shown[1], 4);
  EXPECT_EQ(shown[94], 97);
  EXPECT_EQ(shown[95], game_progress_text::kLastInstallStagePercent) << "the 96th tick, 48 s in";
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 98), 5) << "it stays at 98";
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

TEST(GamePackagePath, TheDisplayNameNamesThePackageInTheInstallFolder) {
  struct Case {
    const wchar_t* appName;
    bool xapk;
    const wchar_t* path;
  };
  const Case cases[] = {
      {L"天空之城", false, L"D:\\tallis\\Vireo9\\天空之城.apk"},
      {L"天空之城", true, L"D:\\tallis\\Vireo9\\天空之城.xapk"},
      {L"", false, L"D:\\tallis\\Vireo9\\.apk"},
      // A name that would leave the folder is not used as it stands.
      {L"..\\..\\Windows\\evil", false, L"D:\\tallis\\Vireo9\\app.apk"},
      {L"C:\\evil", true, L"D:\\tallis\\Vireo9\\app.xapk"},
      {L"a/b", false, L"D:\\tallis\\Vireo9\\app.apk"},
  };
  for (const Case& c : cases) {
    GameItem item;
    item.appName = c.appName;
    item.isXapk = c.xapk;
    EXPECT_EQ(gamePackagePath(L"D:\\tallis\\Vireo9\\", item), c.path);
    EXPECT_EQ(gamePackagePath(L"D:\\tallis\\Vireo9", item), c.path);
  }
}

class GamePageTest : public WindowsTest {
 protected:
  explicit GamePageTest(const std::string& timeouts = "") : WindowsTest("", usualDrives(), timeouts) {}

  void SetUp() override {
    WindowsTest::SetUp();
    installProgram(binFile("standin-emulator"), installHost() + "/varedori.exe");
    installProgram(binFile("standin-console"), installHost() + "/bxconsole.exe");
  }
  ~GamePageTest() override {
    platform::endProcessesByName(L"bxconsole.exe", true);
  }

  std::string installHost() const { return sandbox_.driveRoot('D') + "/" + kInstallFolder; }
  std::wstring gamesUrl() const { return utility::ustring::utf8ToWide(backend_->baseUrl()) + L"/games/"; }
  void serveGame(const std::string& name, std::int64_t bytes) {
    writeHostFile(served_ + "/games/" + name, std::string(static_cast<size_t>(bytes), 'k'));
  }

  static GameItem game(const std::wstring& url, const std::wstring& package, const std::wstring& name,
                       const std::wstring& resolution = L"", bool xapk = false) {
    GameItem item;
    item.apkUrl = url;
    item.packageName = package;
    item.appName = name;
    item.resolution = resolution;
    item.isXapk = xapk;
    return item;
  }
  void offer(std::vector<GameItem> items) {
    GameOffer offer = model().getGameOffer();
    offer.items = std::move(items);
    model().setGameOffer(offer);
  }

  // The installation has ended well: the window opens its game page.
  BXDownloaderMainFrame& openGamePage() {
    BXDownloaderMainFrame& frame = openMainFrame();
    frame.onInstallFinished(true);
    return frame;
  }

  std::vector<std::string> consoleCommands() const {
    std::vector<std::string> commands;
    const std::string record = installHost() + "/bxconsole-commands.txt";
    if (!hostFileExists(record)) return commands;
    for (const auto& line : recordLines(record)) commands.push_back(textOf(*line, "arguments"));
    return commands;
  }
  // The emulator's starts, once `expected` of them are recorded (the
  // emulator writes its line a moment after it was started).
  std::vector<std::string> emulatorStarts(size_t expected = 1) const {
    std::vector<std::string> starts;
    const std::string record = installHost() + "/varedori-starts.txt";
    if (!waitForFile(record, expected ? 10000 : 300)) return starts;
    for (int i = 0; i < 500 && recordLines(record).size() < expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const auto& line : recordLines(record)) starts.push_back(textOf(*line, "arguments"));
    return starts;
  }
  static int bar(BXDownloaderMainFrame& frame) {
    return frame.findControl<DuiLib::CProgressUI>(L"apkinstallprogressbar")->getValue();
  }
};

TEST_F(GamePageTest, DeliversTwoGamesCountingThemAndStartsTheEmulatorOnTheLast) {
  serveGame("one.apk", 3 * kMiB);
  serveGame("two.xapk", 2 * kMiB);
  ASSERT_TRUE(backend_->addFault("/games/*:throttle=2097152"));  // long enough to be seen
  offer({game(gamesUrl() + L"one.apk", L"com.example.one", L"天空之城", L"1280,720"),
         game(gamesUrl() + L"two.xapk", L"com.example.two", L"second", L"", true)});
  GameOffer withShortcut = model().getGameOffer();
  withShortcut.config.shortcutName = L"天空之城";
  withShortcut.config.runApp = L"com.example.one";
  model().setGameOffer(withShortcut);
  writeHostFile(installHost() + "/data/天空之城.ico", "icon");
  // The console takes its time, so that the install stage's timer ticks.
  EnvironmentScope slowConsole("VIREO_STANDIN_CONSOLE", "slow=700");

  BXDownloaderMainFrame& frame = openGamePage();
  ASSERT_EQ(frame.findControl<DuiLib::CTabLayoutUI>(L"maintab")->getCurSel(), BXDownloaderMainFrame::kGamePage);
  ASSERT_TRUE(runLoopUntil([&] { return frame.getControlText(L"apkinstallprogresslabel") == L"正在下载游戏 ... (1/2)"; }));
  EXPECT_EQ(frame.gameIndex(), 1);
  keepPicture(frame, "mainframe-2-game-1of2");
  ASSERT_TRUE(runLoopUntil([&] { return frame.getControlText(L"apkinstallprogresslabel") == L"正在下载游戏 ... (2/2)"; },
                           10000));
  keepPicture(frame, "mainframe-2-game-2of2");
  // The last update always comes.
  ASSERT_TRUE(runLoopUntil([&] { return frame.getControlText(L"apkfilenamelabel") == L"2M<c 8a8a8c> / 2M</c>"; },
                           5000));
  EXPECT_EQ(bar(frame), 99);
  ASSERT_TRUE(runLoopUntil([&] { return frame.getControlText(L"apkinstallprogresslabel") == L"正在安装游戏 ..."; },
                           10000));
  ASSERT_TRUE(runLoopUntil([&] { return frame.getControlText(L"apkfilenamelabel") == L"3%"; }, 3000))
      << "the install stage's first tick";
  EXPECT_EQ(bar(frame), 3);
  keepPicture(frame, "mainframe-2-game-installing");
  EXPECT_TRUE(runUntilQuit(15000)) << "the launch ends the installer";
  EXPECT_FALSE(hostOf(frame)->isVisible());

  // The resolution once, before any package; each package by its file name.
  EXPECT_EQ(consoleCommands(), (std::vector<std::string>{
                                   "modify --index 0 --resolution 1280,720",
                                   "installapk --index 0 --filename \"D:\\tallis\\Vireo9\\天空之城.apk\" --wait --hide",
                                   "installapk --index 0 --filename \"D:\\tallis\\Vireo9\\second.xapk\" --wait --hide",
                               }));
  EXPECT_EQ(readHostFile(installHost() + "/vms/apps/天空之城.apk").size(), static_cast<size_t>(3 * kMiB));
  EXPECT_EQ(readHostFile(installHost() + "/vms/apps/second.xapk").size(), static_cast<size_t>(2 * kMiB));
  EXPECT_FALSE(hostFileExists(installHost() + "/天空之城.apk.tmp"));
  EXPECT_EQ(emulatorStarts(), std::vector<std::string>{"package=com.example.two"});
  EXPECT_TRUE(hostFileExists(sandbox_.desktopHost() + "/天空之城.lnk")) << "the game's shortcut";
  // One progress update a second at most, the last always: each package
  // took about a second or more.
  const size_t updates = loggedCount("download apk progress:");
  EXPECT_GE(updates, 2u);
  EXPECT_LE(updates, 8u);
  EXPECT_TRUE(log_.has("BXDownloaderMainFrame::onDownloadProgress", L"download apk progress: 100"));
}

TEST_F(GamePageTest, AnAnswerWithoutALengthIsShownOnceASecondToo) {
  // A chunked answer has no length: past the 10 MiB the downloader assumes
  // for it.
  serveGame("long.apk", 24 * kMiB);
  ASSERT_TRUE(backend_->addFault("/games/long.apk:chunked"));
  offer({game(gamesUrl() + L"long.apk", L"com.example.long", L"long")});
  openGamePage();
  EXPECT_TRUE(runUntilQuit(20000));
  EXPECT_EQ(readHostFile(installHost() + "/vms/apps/long.apk").size(), static_cast<size_t>(24 * kMiB));
  EXPECT_LE(loggedCount("download apk progress:"), 6u) << "not one update per chunk";
}

class GamePageFailureTest : public GamePageTest {
 protected:
  GamePageFailureTest() : GamePageTest("\"consoleInstallWait\": 300") {}
};

TEST_F(GamePageFailureTest, PackagesThatDoNotArriveWholeAreNotInstalledAndAConsoleThatHangsIsLeftBehind) {
  serveGame("small.apk", kMiB - 1);
  serveGame("cut.apk", 3 * kMiB);
  // Every stack gets the package cut off after 2 MiB: more than a package's
  // smallest size, yet not the whole package.
  ASSERT_TRUE(backend_->addFault("/games/cut.apk:cut=2097152"));
  offer({game(gamesUrl() + L"small.apk", L"com.example.small", L"small"),
         game(gamesUrl() + L"cut.apk", L"com.example.cut", L"cut")});
  EnvironmentScope hangingConsole("VIREO_STANDIN_CONSOLE", "hang");

  BXDownloaderMainFrame& frame = openGamePage();
  EXPECT_TRUE(runUntilQuit(20000)) << "the emulator starts all the same, and the installer ends";
  EXPECT_FALSE(hostOf(frame)->isVisible());

  EXPECT_EQ(readHostFile(installHost() + "/small.apk.tmp").size(), static_cast<size_t>(kMiB - 1));
  EXPECT_FALSE(hostFileExists(installHost() + "/small.apk"));
  EXPECT_TRUE(hostFileExists(installHost() + "/cut.apk.tmp"));
  EXPECT_FALSE(hostFileExists(installHost() + "/cut.apk")) << "a cut package is never installed as whole";
  EXPECT_TRUE(log_.has("BXDownloaderMainFrame::_threadDownloadApk", L"download apk error. try"));
  EXPECT_TRUE(log_.has("BXDownloaderMainFrame::_threadDownloadApk", L"download apk by zkcurl"));
  // The install commands still run (and the console, which never ends, is
  // left running after its wait).
  EXPECT_EQ(consoleCommands(), (std::vector<std::string>{
                                   "installapk --index 0 --filename \"D:\\tallis\\Vireo9\\small.apk\" --wait --hide",
                                   "installapk --index 0 --filename \"D:\\tallis\\Vireo9\\cut.apk\" --wait --hide",
                               }));
  EXPECT_EQ(loggedCount("execute timeout!!!"), 2u);
  EXPECT_EQ(emulatorStarts(), std::vector<std::string>{"package=com.example.cut"});
}

TEST_F(GamePageTest, ClosingTheInstallerDuringADownloadEndsTheGameThreadAndStartsNothing) {
  serveGame("slow.apk", 8 * kMiB);
  // A megabyte, then nothing for a minute: only the transfer's cancel can
  // end it.
  ASSERT_TRUE(backend_->addFault("/games/slow.apk:stall-at=1048576:60000"));
  offer({game(gamesUrl() + L"slow.apk", L"com.example.slow", L"slow")});
  BXDownloaderMainFrame& frame = openGamePage();
  ASSERT_TRUE(runLoopUntil([&] { return loggedCount("download apk progress:") >= 1; }, 10000));
  // The close button, then the exit box's "leave".
  click(frame, L"closebtn");
  auto* box = topWindow(L"DownloaderBox");
  ASSERT_NE(box, nullptr);
  click(*box, L"btnLeft");
  EXPECT_TRUE(runUntilQuit());
  // Start-up's end destroys the window that is still there.
  frame.destroyWindow();
  EXPECT_EQ(mainFrame(), nullptr);
  EXPECT_EQ(loggedCount("did not end in time"), 0u) << "the transfer was cancelled, the thread ended";
  EXPECT_FALSE(hostFileExists(installHost() + "/slow.apk"));
  EXPECT_TRUE(consoleCommands().empty());
  EXPECT_TRUE(emulatorStarts(0).empty());
  EXPECT_EQ(BXDownloaderModel::peekInstance(), nullptr);
}

}  // namespace
}  // namespace windows_tests
