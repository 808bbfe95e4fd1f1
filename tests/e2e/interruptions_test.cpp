// Whole installations that something interrupts, taken on through the real
// window as a person would: a download that fails on every stack and is
// retried, an emulator that still runs, a machine without a connection, a
// full installer that cannot even start, and 32-bit Windows 7, where the
// installer switches to the edition that runs there.
#include <cstdlib>
#include <sstream>

#include "e2e_fixture.h"

namespace e2e_tests {
namespace {

constexpr const char* kInstallerPath = "/download/release/zkinst9.0.exe";

// The status codes the back end answered for a path, in order.
std::vector<int> statusesOf(const BackendProcess& backend, const std::string& path) {
  std::vector<int> statuses;
  for (const std::string& line : backend.requestLines()) {
    rapidjson::Document request;
    request.Parse(line.c_str());
    if (request.IsObject() && std::string(request["path"].GetString()) == path) {
      statuses.push_back(request["status"].GetInt());
    }
  }
  return statuses;
}

TEST_F(WholeInstallationTest, ADownloadThatFailsOnEveryStackIsRetriedFromTheBoxOnceTheBackEndServesAgain) {
  prepare();
  ASSERT_TRUE(backend_->addFault(std::string(kInstallerPath) + ":status=500"));
  ASSERT_TRUE(startInstaller());
  ASSERT_TRUE(driver_->pressInstall());
  ASSERT_TRUE(driver_->waitForLogCount("download failed", 1, std::chrono::seconds(30)));
  const ControlPlace retry = controlPlace(L"downloaderErrorBox.xml", L"tryBtn");
  ASSERT_TRUE(driver_->windowOfSize(retry.window.cx, retry.window.cy));
  keepScreenshot("download-failure-box");
  // Every stack was tried: the second stack twice, then libcurl.
  EXPECT_EQ(statusesOf(*backend_, kInstallerPath).size(), 3u);

  ASSERT_TRUE(backend_->clearFaults());
  ASSERT_TRUE(driver_->clickDialogControl(L"downloaderErrorBox.xml", L"tryBtn"));  // 重试
  ASSERT_EQ(driver_->finishInstallation(std::chrono::seconds(60)), 0);
  enterSandbox();
  EXPECT_EQ(statusesOf(*backend_, kInstallerPath), (std::vector<int>{500, 500, 500, 200}));
  EXPECT_EQ(emulatorStarts(), std::vector<std::string>{"apk=|show=true|package=com.example.game|downloadgameid=1024"});
  std::vector<std::string> keys = reportedKeys();
  const auto failure = std::find(keys.begin(), keys.end(), "download_fail");
  ASSERT_NE(failure, keys.end());
  EXPECT_NE(std::find(failure, keys.end(), "download_success"), keys.end()) << "the retry's success follows";
}

class EmulatorStillRunningTest : public WholeInstallationTest {
 protected:
  // The emulator of an earlier installation runs (started by the test, in
  // the sandbox); then the installer starts and finds it.
  void startWithTheEmulatorRunning() {
    prepare();
    enterSandbox();
    installProgram(binFile("standin-emulator"), installHost() + "/varedori.exe");
    emulator_ = platform::Process::start(L"\"D:\\tallis\\Vireo9\\varedori.exe\"");
    ASSERT_TRUE(emulator_);
    ASSERT_TRUE(waitForFile(installHost() + "/varedori-starts.txt"));
    ASSERT_TRUE(startInstaller());
    ASSERT_TRUE(driver_->waitForLogCount("environment checked, emulator running = 1", 1));
    const ControlPlace box = messageBoxButtonPlace(L"提示", kNotice, kButtons, 1, 0);
    ASSERT_TRUE(driver_->windowOfSize(box.window.cx, box.window.cy));
    keepScreenshot("running-emulator-box");
  }
  bool clickBoxButton(int index) { return driver_->clickMessageBoxButton(L"提示", kNotice, kButtons, 1, index); }
  bool emulatorEnded() { return emulator_->wait(5000) == WAIT_OBJECT_0; }

  static constexpr const wchar_t* kNotice = L"检测到模拟器正在运行，继续安装将会退出";
  const std::vector<std::wstring> kButtons = {L"取消安装", L"继续安装"};
  std::unique_ptr<platform::Process> emulator_;
};

TEST_F(EmulatorStillRunningTest, ContinuingEndsTheEmulatorAndTheInstallationGoesOn) {
  startWithTheEmulatorRunning();
  ASSERT_TRUE(clickBoxButton(1));  // 继续安装
  EXPECT_TRUE(emulatorEnded());
  ASSERT_TRUE(driver_->pressInstall());
  ASSERT_EQ(driver_->finishInstallation(std::chrono::seconds(60)), 0);
  EXPECT_EQ(emulatorStarts(), (std::vector<std::string>{
                                  "", "apk=|show=true|package=com.example.game|downloadgameid=1024"}))
      << "the earlier emulator, then the new one with the game";
}

TEST_F(EmulatorStillRunningTest, CancellingEndsTheInstallerAndLeavesTheEmulatorRunning) {
  startWithTheEmulatorRunning();
  ASSERT_TRUE(clickBoxButton(0));  // 取消安装
  ASSERT_EQ(installer_->wait(std::chrono::seconds(20)), 0);
  EXPECT_EQ(emulator_->wait(300), static_cast<DWORD>(WAIT_TIMEOUT)) << "still running";
  EXPECT_FALSE(hostFileExists(installHost() + "/zkinst_9.1.2.exe")) << "nothing was downloaded";
}

TEST_F(WholeInstallationTest, WithoutAConnectionTheBoxRetriesOnceTheConnectionIsBack) {
  // The connection is the file "cable" in the sandbox: absent at first.
  prepare(R"("connected": "cable")", R"("noNetworkRetry": 50)");
  ASSERT_TRUE(startInstaller());
  const wchar_t* const text = L"网络连接失败，请检查网络后重试";
  const std::vector<std::wstring> buttons = {L"退出", L"重试"};
  const ControlPlace box = messageBoxButtonPlace(L"提示", text, buttons, 1, 0);
  ASSERT_TRUE(driver_->windowOfSize(box.window.cx, box.window.cy));
  keepScreenshot("no-network-box");
  EXPECT_EQ(driver_->logCount("environment checked"), 0u) << "the set-up page still prepares";

  writeHostFile(sandbox_.folder() + "/cable", "");
  ASSERT_TRUE(driver_->clickMessageBoxButton(L"提示", text, buttons, 1, 1));  // 重试
  ASSERT_TRUE(driver_->pressInstall());
  ASSERT_EQ(driver_->finishInstallation(std::chrono::seconds(60)), 0);
  EXPECT_EQ(messages("BXDownloaderModel::_threadCheckMainExe"), std::vector<std::string>{"no net!!"});
  enterSandbox();
  EXPECT_EQ(emulatorStarts().size(), 1u);
}

// A full installer that carries the publisher's signature but is no program:
// its start fails (193, not a valid program). Nothing is started after it,
// and the progress page stays until the user closes the installer.
TEST_F(WholeInstallationTest, AFullInstallerThatCannotStartLeavesTheProgressPageAndStartsNothing) {
  prepare();
  const std::string unsignedFile = sandbox_.folder() + "/not-a-program.exe";
  writeHostFile(unsignedFile, std::string(2 * 1048576, '\0'));
  const std::string publisher = std::string(VIREO_BIN_DIR) + "/../publisher/publisher-signer";
  std::ostringstream sign;
  sign << "'" << binFile("standin-sign") << "' --cert '" << publisher << ".crt' --key '" << publisher << ".key' '"
       << unsignedFile << "' '" << served_ << kInstallerPath << "'";
  ASSERT_EQ(std::system(sign.str().c_str()), 0);

  ASSERT_TRUE(startInstaller());
  ASSERT_TRUE(driver_->pressInstall());
  ASSERT_TRUE(driver_->waitForLogCount("the progress page stays", 1, std::chrono::seconds(30)));
  keepScreenshot("installer-did-not-start");
  ASSERT_EQ(driver_->finishInstallation(std::chrono::seconds(30)), 0);  // the close button
  enterSandbox();
  EXPECT_FALSE(hostFileExists(installHost() + "/varedori-starts.txt"));
  bool reported193 = false;
  for (const Upload& u : uploads()) {
    for (size_t i = 0; i < u.keys.size(); ++i) {
      reported193 = reported193 || (u.keys[i] == "downloader_install_fail" && u.reasons[i] == "runerror_193");
    }
  }
  EXPECT_TRUE(reported193);
  const std::vector<std::string> keys = reportedKeys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "call_zud"), 0);
}

TEST_F(WholeInstallationTest, On32BitWindows7TheInstallerSwitchesToTheEditionThatRunsThere) {
  prepare(R"("windows": {"major": 6, "minor": 1, "build": 7601, "is64Bit": false})");
  // Edition 4's own entry in the resolution document, and its installer.
  writeHostFile(served_ + "/zk/tallisex",
                "{\"zud9\": {\"url\": \"" + base_ + "/download/release/zkinst9.0.exe\", \"ver\": \"9.1.2\"}, "
                "\"zud5\": {\"url\": \"" + base_ + "/download/release/zkinst5.0.exe\", \"url_spare\": \"" + base_ +
                    "/download/release/zkinst5.0.exe\", \"ver\": \"5.0.3\", \"vershow\": \"5.0\"}}");
  installProgram(releaseInstaller("zkinst5.0.exe"), served_ + "/download/release/zkinst5.0.exe");
  ASSERT_TRUE(startInstaller());

  const wchar_t* const notice = L"当前模拟器不兼容 32 位操作系统，请下载兼容版本";
  const std::vector<std::wstring> buttons = {L"退出", L"立即下载"};
  const ControlPlace box = messageBoxButtonPlace(L"提示", notice, buttons, 1, 0);
  ASSERT_TRUE(driver_->windowOfSize(box.window.cx, box.window.cy));
  keepScreenshot("32-bit-notice");
  ASSERT_TRUE(driver_->clickMessageBoxButton(L"提示", notice, buttons, 1, 1));  // 立即下载
  const ControlPlace switching = controlPlace(L"xml_to32player.xml", L"descriptlabel");
  auto switchWindow = driver_->windowOfSize(switching.window.cx, switching.window.cy);
  ASSERT_TRUE(switchWindow);
  keepScreenshot("32-bit-switch");

  // It closes by itself; the folder box then names edition 4's folder.
  ASSERT_TRUE(driver_->waitUntilReady());
  for (int i = 0; i < 100 && driver_->windowOfSize(switching.window.cx, switching.window.cy,
                                                     std::chrono::milliseconds(1)); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(driver_->clickMainControl(L"userdefinitionBtn"));
  auto expanded = driver_->windowOfSize(640, 444);
  ASSERT_TRUE(expanded);
  ASSERT_TRUE(driver_->waitForInk(L"pathedit", openCustomPanel()));
  keepScreenshot(*expanded, "32-bit-edition-folder");
  ASSERT_TRUE(driver_->clickMainControl(L"backBtn", openCustomPanel()));

  ASSERT_TRUE(driver_->pressInstall());
  ASSERT_EQ(driver_->finishInstallation(std::chrono::seconds(60)), 0);
  enterSandbox();
  const std::string edition4 = sandbox_.driveRoot('D') + "/tallis/Vireo4";
  auto starts = recordLines(edition4 + "/full-installer-starts.txt");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(textOf(*starts[0], "commandLine"),
            "\"D:\\tallis\\Vireo4\\zkinst_5.0.3.exe\" -silence -downloader -openid=20391 "
            "-path=\"D:\\tallis\\Vireo4\\\"");
  EXPECT_EQ(recordedArguments(edition4 + "/varedori-starts.txt").size(), 1u);
}

}  // namespace
}  // namespace e2e_tests
