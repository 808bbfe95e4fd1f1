// How a whole installation hands the game over, through the real window:
// a game identifier in the file name, a package name only, and a game
// configuration whose package the installer delivers itself on its game
// page (the console's commands in order, the game's shortcut, the emulator
// started on the package).
#include "e2e_fixture.h"

namespace e2e_tests {
namespace {

struct HandOverCase {
  const char* name;
  const char* file;  // the installer's file name: its launch parameters
  GameHandOver configuration;
  std::string emulatorArguments;
  std::vector<std::string> consoleCommands;
  bool gameShortcut;
  std::string lastEvent;
};

std::ostream& operator<<(std::ostream& out, const HandOverCase& c) { return out << c.name; }

const std::vector<std::string> kDeliveredByTheConsole = {
    "modify --index 0 --resolution 1280,720",
    "installapk --index 0 --filename \"D:\\tallis\\Vireo9\\天空之城.apk\" --wait --hide",
};

class GameHandOverTest : public WholeInstallationTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(GameHandOverTest, TheEmulatorGetsTheGame) {
  const HandOverCase& c = GetParam();
  prepare();
  serveGameConfiguration(c.configuration);
  // The game page shows for a second or two.
  ASSERT_TRUE(backend_->addFault("/games/*:throttle=1048576"));
  ASSERT_TRUE(startInstaller({}, c.file));
  ASSERT_TRUE(driver_->pressInstall());
  if (!c.consoleCommands.empty()) {
    ASSERT_TRUE(driver_->waitForLogCount("download apk progress", 1, std::chrono::seconds(30)));
    ASSERT_TRUE(driver_->waitForInk(L"apkfilenamelabel", selectPage(L"maintab", 2)));
    keepScreenshot("5-game-page");
  }
  ASSERT_EQ(driver_->finishInstallation(std::chrono::seconds(60)), 0);
  enterSandbox();

  ASSERT_TRUE(waitForFile(installHost() + "/varedori-starts.txt"));
  EXPECT_EQ(emulatorStarts(), std::vector<std::string>{c.emulatorArguments});
  EXPECT_EQ(consoleCommands(), c.consoleCommands);
  EXPECT_EQ(hostFileExists(sandbox_.desktopHost() + "/" + kGameName + ".lnk"), c.gameShortcut);
  if (!c.consoleCommands.empty()) {
    EXPECT_EQ(readHostFile(installHost() + "/vms/apps/" + kGameName + ".apk"),
              readHostFile(served_ + "/games/com.example.game.apk"))
        << "the package reached the emulator whole";
  }
  bool allValid = false;
  const std::vector<std::string> keys = reportedKeys(&allValid);
  EXPECT_TRUE(allValid);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), c.lastEvent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameHandOverTest,
    ::testing::Values(
        // The game's identifier comes with the file name: the emulator fetches
        // the game, and the installer makes its shortcut.
        HandOverCase{"AGameIdentifierInTheFileName", "Downloads/vireo9_com.example.game_20391_2048_1.run",
                     GameHandOver::ByIdentifier,
                     "downloadgameid=2048|package=com.example.game", {}, true, "call_zud"},
        // A package name and an openid without a configuration.
        HandOverCase{"APackageNameOnly", "Downloads/vireo9_com.example.game_1234_1.run",
                     GameHandOver::ByIdentifier,
                     "downloadpackage=com.example.game|package=com.example.game", {}, false, "call_zud"},
        // The configuration names the package's address: the game page.
        HandOverCase{"AConfigurationWithAGamePackage", kInstallerFile, GameHandOver::ByPackage,
                     "package=com.example.game", kDeliveredByTheConsole, true, "complete_install"}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e_tests
