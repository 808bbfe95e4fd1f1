// Where the model finds or proposes the install folder at start: the
// registry value, then the desktop shortcut, then the best drive.
#include <filesystem>
#include <string>
#include <vector>

#include "location_fixture.h"

namespace location_tests {
namespace {

// With no registry value and no shortcut, both lookups log an empty path and the proposal comes
// from the drives. D has far less free space than C but is solid-state, and the expectations show
// D chosen. Its root plus the edition's sub folder becomes both the install path and the best
// path.
TEST_F(LocationTest, WithoutAnInstallationTheSolidStateDriveIsProposed) {
  machine({drive('C', 200 * 1024, false), drive('D', 30 * 1024, true)});
  model_->_calcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"D:\\tallis\\Vireo9\\");
  EXPECT_EQ(model_->getBestPath(), L"D:\\tallis\\Vireo9\\");
  EXPECT_TRUE(model_->getBestIsSSD());
  EXPECT_EQ(model_->getPlayerPath(), L"");
  EXPECT_FALSE(model_->getHasVmData());
  EXPECT_EQ(logged(), (std::vector<std::wstring>{
                          L"read from reg: path is ",
                          L"read player path from shortcut ",
                          L"get install path from MaxFreeSpace: D:\\tallis\\Vireo9\\",
                      }));
}

// The registry folder holds varedori.exe and a vms folder, so it is taken exactly as stored,
// without an added separator. The shortcut step is never reached or logged. The best path is then
// only the best drive's root, not a completed folder.
TEST_F(LocationTest, ARegistryValueWithTheEmulatorIsTheInstallation) {
  machine({drive('C', 200 * 1024, false), drive('D', 30 * 1024, true)});
  installation(L"C:\\Games\\Vireo9", true);
  registryInstallDir(L"C:\\Games\\Vireo9");
  model_->_calcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"C:\\Games\\Vireo9");
  EXPECT_EQ(model_->getPlayerPath(), L"C:\\Games\\Vireo9");
  EXPECT_TRUE(model_->getHasVmData());
  EXPECT_EQ(model_->getBestPath(), L"D:\\");  // the best drive's root
  EXPECT_TRUE(model_->getBestIsSSD());
  EXPECT_EQ(logged(), (std::vector<std::wstring>{L"read from reg: path is C:\\Games\\Vireo9"}));
}

// D:\old exists but has no varedori.exe, so the registry value is logged as not a player and the
// shortcut decides. The shortcut's folder comes back with a trailing separator, and the vms flag
// stays false because that folder has none.
TEST_F(LocationTest, ARegistryValueWithoutTheEmulatorFallsBackToTheShortcut) {
  machine({drive('C', 100, false), drive('D', 100, false), drive('E', 100, false)});
  std::filesystem::create_directories(host(L"D:\\old"));
  registryInstallDir(L"D:\\old");
  installation(L"E:\\emu\\Vireo9");
  desktopShortcut(L"E:\\emu\\Vireo9\\varedori.exe");
  model_->_calcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"E:\\emu\\Vireo9\\");
  EXPECT_EQ(model_->getPlayerPath(), L"E:\\emu\\Vireo9\\");
  EXPECT_FALSE(model_->getHasVmData());
  EXPECT_EQ(model_->getBestPath(), L"C:\\");  // all equal: the earlier letter
  EXPECT_EQ(logged(), (std::vector<std::wstring>{
                          L"read from reg: path is D:\\old",
                          L"D:\\old is not exist player",
                          L"read player path from shortcut E:\\emu\\Vireo9\\",
                      }));
}

// D:\gone has no varedori.exe, so the shortcut is ignored. With neither drive solid-state, the
// proposal lands on D, which has 5000 free against C's 100.
TEST_F(LocationTest, AShortcutToAMissingProgramCountsAsAbsent) {
  machine({drive('C', 100, false), drive('D', 5000, false)});
  desktopShortcut(L"D:\\gone\\varedori.exe");
  model_->_calcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"D:\\tallis\\Vireo9\\");
  EXPECT_EQ(model_->getPlayerPath(), L"");
  EXPECT_FALSE(model_->getBestIsSSD());
}

TEST_F(LocationTest, EachEditionReadsItsOwnKeyShortcutAndFolder) {
  // Edition 4 shares the key of edition 1 but has its own shortcut name.
  machine({drive('C', 100, false), drive('D', 5000, false)}, Edition::Vireo5);
  installation(L"D:\\V4");
  desktopShortcut(L"D:\\V4\\varedori.exe");
  model_->_calcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"D:\\V4\\");

  // Deleting the singleton and fetching it again gives a model that reads the new edition's key,
  // shortcut and folder. D:\V4 still holds varedori.exe, but nothing points to it for this
  // edition, so the proposal falls back to the best drive.
  BXDownloaderModel::deleteInstance();
  ConfigImp::getInstance()->edition = Edition::Vireo3;  // no shortcut name: only the registry counts
  model_ = BXDownloaderModel::getInstance();
  model_->_calcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"D:\\tallis\\Vireo3\\");
}

// The only drive is given just free space and a hotplug flag, with no fs or ssd facts. No drive
// prefix is chosen, and the proposal is the edition's sub folder alone.
TEST_F(LocationTest, WithoutAFixedDriveTheProposalIsTheBareSubFolder) {
  machine({{'C', "\"freeMiB\": 900, \"hotplug\": true"}});
  model_->_calcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"tallis\\Vireo9\\");
}

TEST_F(LocationTest, TheRegistryValueIsReadWithinItsBufferAndTheKeyIsCreated) {
  machine({drive('C', 100, false)});
  const std::wstring key = ConfigImp::getInstance()->getRegistryKey();
  // On a fresh machine the key is missing, so the read returns empty, and the next assertion shows
  // the read creates the key as a side effect.
  EXPECT_EQ(model_->readInstallDir(), L"");
  EXPECT_EQ(platform::registry::keyExists(HKEY_CURRENT_USER, key), ERROR_SUCCESS);

  struct Case {
    std::wstring stored, read;
  } cases[] = {
      {L"D:\\x", L"D:\\x"},
      {std::wstring(1023, L'a'), std::wstring(1023, L'a')},  // with the terminator: 2,048 bytes
      {std::wstring(1024, L'a'), L""},                       // does not fit
      {std::wstring(L"D:\\x\0junk", 9), L"D:\\x"},           // up to the first zero
  };
  // All cases write the same value of the same key in turn. Streaming the stored length names the
  // case that fails, since the long strings are unreadable in output.
  for (const auto& c : cases) {
    registryInstallDir(c.stored);
    EXPECT_EQ(model_->readInstallDir(), c.read) << c.stored.size();
  }
}

// setInstallPath checks each new folder for a vms sub folder. D:\a has one and D:\b does not, so
// the flag turns false again rather than staying set.
TEST_F(LocationTest, SetInstallPathNotesEmulatorData) {
  machine({drive('C', 100, false), drive('D', 100, false)});
  std::filesystem::create_directories(host(L"D:\\a\\vms"));
  model_->setInstallPath(L"D:\\a\\");
  EXPECT_TRUE(model_->getHasVmData());
  model_->setInstallPath(L"D:\\b\\");
  EXPECT_FALSE(model_->getHasVmData());
  EXPECT_EQ(model_->getInstallPath(), L"D:\\b\\");
}

TEST_F(LocationTest, RecalculationAfterSwitchingToEditionFourTakesTheZud5AddressOver) {
  machine({drive('C', 200 * 1024, false), drive('D', 30 * 1024, true)});
  model_->applyPlayerUrlAnswer(
      R"({"zud9": {"url": "https://cdn/9.exe", "url_spare": "https://cdn/9s.exe",
                   "ver": "9.1.2", "vershow": "9.1"},
          "zud5": {"url": "https://cdn/5.exe"}})");
  model_->_calcInstallPath();
  model_->setInstallPath(L"C:\\mine\\");

  ConfigImp::getInstance()->edition = Edition::Vireo5;
  model_->recalcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"D:\\tallis\\Vireo4\\");
  PlayerAddress address = model_->getPlayerAddress();
  EXPECT_EQ(address.url, L"https://cdn/5.exe");
  EXPECT_EQ(address.urlSpare, L"");  // empty values are taken over too
  EXPECT_EQ(address.version, L"");
  EXPECT_EQ(address.versionShow, L"");
}

// For Edition::Vireo64 the folder is recomputed on C, the only drive, while the address keeps the
// zud9 url rather than taking the zud5 entry.
TEST_F(LocationTest, RecalculationForAnotherEditionKeepsTheAddress) {
  machine({drive('C', 200 * 1024, false)});
  model_->applyPlayerUrlAnswer(R"({"zud9": {"url": "https://cdn/9.exe"}, "zud5": {"url": "x"}})");
  ConfigImp::getInstance()->edition = Edition::Vireo64;
  model_->recalcInstallPath();
  EXPECT_EQ(model_->getInstallPath(), L"C:\\tallis\\Vireo64\\");
  EXPECT_EQ(model_->getPlayerAddress().url, L"https://cdn/9.exe");
}

}  // namespace
}  // namespace location_tests
