// A whole installation without a game, page by page as a person sees it: the
// set-up page, the download's byte counts, the simulated install percentage,
// the finish page, whose button starts the emulator and ends the installer.
// A picture of each page is kept under the build folder.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <regex>

#include "e2e_fixture.h"

namespace e2e_tests {
namespace {

// No package, an openid without a configuration: nothing to deliver.
constexpr const char* kPlainInstaller = "Downloads/vireo9_x_1234_1.run";

TEST_F(WholeInstallationTest, WithoutAGameEveryPageShowsAndTheFinishPageStartsTheEmulator) {
  prepare();
  // Slow enough to be seen: the download takes about two seconds (the stand-in
  // full installer weighs 2 MiB in a release build, far more with sanitizers),
  // the full installer four.
  const auto installerBytes = std::filesystem::file_size(served_ + "/download/release/zkinst9.0.exe");
  const auto bytesPerSecond = std::max<std::uintmax_t>(installerBytes / 2, 65536);
  ASSERT_TRUE(backend_->addFault("/download/release/zkinst9.0.exe:throttle=" + std::to_string(bytesPerSecond)));
  ASSERT_TRUE(startInstaller({"VIREO_STANDIN_INSTALLER=slow=4000"}, kPlainInstaller));
  ASSERT_TRUE(driver_->waitUntilReady());
  ASSERT_TRUE(driver_->waitForInk(L"installnowbtn", showControl(L"installnowbtn")));
  keepScreenshot("1-setup-page");

  ASSERT_TRUE(driver_->pressInstall());
  ASSERT_TRUE(driver_->waitForLogCount("download progress", 1));
  ASSERT_TRUE(driver_->waitForInk(L"filenamelabel", selectPage(L"maintab", 1)));
  keepScreenshot("2-download-progress");
  const std::regex byteCounts(R"(download progress \d+: \d+(KB|M)<c 8a8a8c> / \d+M</c>)");
  bool counted = false;
  for (const auto& line : messages("BXDownloaderMainFrame::showDownloadProgress")) {
    counted = counted || std::regex_match(line, byteCounts);
  }
  EXPECT_TRUE(counted) << "the received size before the grey total";

  ASSERT_TRUE(driver_->waitForLogCount("install progress 8%", 1, std::chrono::seconds(30)));
  keepScreenshot("3-install-progress");
  EXPECT_EQ(messages("BXDownloaderMainFrame::stepInstallProgress").front(), "install progress 3%");

  ASSERT_TRUE(driver_->waitForLogCount("the finish page", 1, std::chrono::seconds(30)));
  ASSERT_TRUE(driver_->waitForInk(L"tastenowbtn", selectPage(L"maintab", 3)));
  keepScreenshot("4-finish-page");
  ASSERT_TRUE(driver_->clickMainControl(L"tastenowbtn", selectPage(L"maintab", 3)));
  ASSERT_EQ(installer_->wait(std::chrono::seconds(20)), 0);

  enterSandbox();
  EXPECT_EQ(emulatorStarts(), std::vector<std::string>{""}) << "a plain start";
  EXPECT_EQ(recordLines(installHost() + "/full-installer-starts.txt").size(), 1u);
  bool allValid = false;
  EXPECT_EQ(reportedKeys(&allValid),
            (std::vector<std::string>{"start_download", "downloader_start_install", "downloader_start_install_success",
                                      "download_success", "start_install", "complete_install", "call_zud"}));
  EXPECT_TRUE(allValid);
}

}  // namespace
}  // namespace e2e_tests
