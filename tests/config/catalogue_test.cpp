// The edition catalogue, the service addresses and the installer path.
#include <gtest/gtest.h>

#include "config/config_imp.h"
#include "config/edition_catalogue.h"
#include "config/services.h"
#include "platform/machine_profile.h"
#include "support/sandbox.h"

namespace {

using vireo::testing::Sandbox;

// Resets the process-wide configuration before and after each test: edition back to Vireo9 and
// packagePath cleared. TearDown also installs an empty machine profile, so a sandbox installed by
// one test does not carry over to the next.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config().edition = Edition::Vireo9;
    config().packagePath.clear();
  }
  void TearDown() override {
    SetUp();
    platform::installMachineProfile({});
  }
  // Every call returns the same singleton, so any field a test writes persists until SetUp or
  // TearDown resets it.
  static ConfigImp& config() { return *ConfigImp::getInstance(); }
};

TEST_F(CatalogueTest, EveryEditionHasItsRow) {
  struct Row {
    int edition;
    const wchar_t *name, *subDir, *installer, *key, *shortcut;
    const char* resolutionEntry;
  } rows[] = {
      {0, L"Vireo3", L"tallis\\Vireo3\\", L"/download/release/zkinst3.0.exe",
       L"Software\\Halvard2\\varedori", L"", "zud"},
      {1, L"Vireo4", L"tallis\\Vireo4\\", L"/download/release/zkinst4.0.exe",
       L"Software\\tallis\\Vireo", L"拓岚模拟器.lnk", "zud4"},
      {2, L"Vireo64", L"tallis\\Vireo64\\", L"/download/release/zkinst64.exe",
       L"Software\\tallis\\Vireo64", L"拓岚模拟器64.lnk", "zud64"},
      {3, L"Vireo9", L"tallis\\Vireo9\\", L"/download/release/zkinst9.0.exe",
       L"Software\\tallis\\Vireo9", L"拓岚模拟器9.lnk", "zud9"},
      {4, L"Vireo4", L"tallis\\Vireo4\\", L"/download/release/zkinst5.0.exe",
       L"Software\\tallis\\Vireo", L"拓岚模拟器5.lnk", "zud5"},
      {5, L"Vireo64", L"tallis\\Vireo64\\", L"/download/release/zkinst5(64).exe",
       L"Software\\tallis\\Vireo64", L"拓岚模拟器64.lnk", "zud5(64)"},
      // Outside 1 to 5: row 0 in every column.
      {7, L"Vireo3", L"tallis\\Vireo3\\", L"/download/release/zkinst3.0.exe",
       L"Software\\Halvard2\\varedori", L"", "zud"},
      {-1, L"Vireo3", L"tallis\\Vireo3\\", L"/download/release/zkinst3.0.exe",
       L"Software\\Halvard2\\varedori", L"", "zud"},
  };
  // Raw integers are cast to Edition, including 7 and -1, which are outside the enumerators; those
  // rows expect the same values as row 0.
  for (const auto& r : rows) {
    config().edition = static_cast<Edition>(r.edition);
    SCOPED_TRACE(r.edition);
    EXPECT_EQ(config().getPlayerName(), r.name);
    EXPECT_EQ(config().getInstallSubDir(), r.subDir);
    // The installer address is the default CDN base joined with the row's path.
    EXPECT_EQ(config().getDefaultInstallerUrl(), std::wstring(L"https://cdn.vireo.example") + r.installer);
    EXPECT_EQ(config().getRegistryKey(), r.key);
    EXPECT_EQ(config().getShortcutName(), r.shortcut);
    // resolutionEntry is read from config::editionRow directly, because ConfigImp has no getter
    // for it here.
    EXPECT_STREQ(config::editionRow(config().edition).resolutionEntry, r.resolutionEntry);
    // The same for every edition.
    EXPECT_EQ(config().getBrandName(), L"Vireo");
    EXPECT_EQ(config().getLanguage(), L"cn");
    EXPECT_EQ(config().getLanguageFile(), L"language\\downloader_cn.xml");
    EXPECT_EQ(config().getPlayerUrlAddress(), L"https://cdn.vireo.example/zk/tallisex");
    EXPECT_EQ(config().getHomePage(), L"http://www.vireo.example/");
  }
}

TEST_F(CatalogueTest, GameConfigurationAddress) {
  EXPECT_EQ(config().getOpenidConfigUrl(L"20391", L"com.example.game"),
            L"https://api.vireo.example/zud/properties?openid=20391&packageName=com.example.game");
  // An empty package name drops the packageName parameter entirely rather than leaving it empty.
  EXPECT_EQ(config().getOpenidConfigUrl(L"20391", L""),
            L"https://api.vireo.example/zud/properties?openid=20391");
  // A value can never add query keys or cut the address.
  EXPECT_EQ(config().getOpenidConfigUrl(L"1", L"a&b=c #d/游"),
            L"https://api.vireo.example/zud/properties?openid=1&packageName=a%26b%3Dc%20%23d%2F%E6%B8%B8");
}

TEST_F(CatalogueTest, ProfileServicesReplaceTheDefaultsOneByOne) {
  // The second argument is a JSON fragment added to the sandbox profile; only cdn and web are
  // given.
  Sandbox box({{'C', ""}}, R"("services": {"cdn": "https://127.0.0.1:8443/", "web": "https://127.0.0.1:9443"})");
  box.installInProcess();
  config::ServiceAddresses s = config::serviceAddresses();
  // The trailing slash of the given cdn address is dropped, so joining it with "/download/..."
  // yields a single slash.
  EXPECT_EQ(s.cdn, L"https://127.0.0.1:8443");
  EXPECT_EQ(s.web, L"https://127.0.0.1:9443");
  EXPECT_EQ(s.api, config::kDefaultApi);
  EXPECT_EQ(s.analytics, config::kDefaultAnalytics);
  EXPECT_EQ(s.chat, config::kDefaultChat);

  config().edition = Edition::Vireo64;
  EXPECT_EQ(config().getDefaultInstallerUrl(), L"https://127.0.0.1:8443/download/release/zkinst64.exe");
  EXPECT_EQ(config().getPlayerUrlAddress(), L"https://127.0.0.1:8443/zk/tallisex");
  // getHomePage adds the slash back onto the web base.
  EXPECT_EQ(config().getHomePage(), L"https://127.0.0.1:9443/") << "the given scheme is kept";

  // The rewritten profile replaces the old services block, so cdn and web return to their
  // defaults.
  box.rewriteProfile(R"("services": {"api": "http://127.0.0.1:8080", "analytics": "http://127.0.0.1:8081",
                        "chat": "http://127.0.0.1:8082/chat?x=1"})");
  box.installInProcess();
  s = config::serviceAddresses();
  EXPECT_EQ(s.cdn, config::kDefaultCdn);
  EXPECT_EQ(s.analytics, L"http://127.0.0.1:8081");
  // The chat address is kept exactly as given, path and query included.
  EXPECT_EQ(s.chat, L"http://127.0.0.1:8082/chat?x=1");
  EXPECT_EQ(config().getOpenidConfigUrl(L"55", L""), L"http://127.0.0.1:8080/zud/properties?openid=55");
}

TEST_F(CatalogueTest, DefaultsNameNoRealHost) {
  config::ServiceAddresses s = config::serviceAddresses();
  // Each default ends without a slash, so joining it with a path that starts with '/' never
  // doubles the slash. chat is checked separately below.
  for (const auto& base : {s.cdn, s.api, s.analytics, s.web}) {
    EXPECT_NE(base.find(L".example"), std::wstring::npos) << base;
    EXPECT_NE(base.back(), L'/');
  }
  EXPECT_EQ(s.cdn.rfind(L"https://", 0), 0u);
  // The web default uses plain http, while the CDN default uses https.
  EXPECT_EQ(s.web.rfind(L"http://", 0), 0u);
  EXPECT_EQ(s.chat.rfind(L"https://wpa.qq.com/", 0), 0u);
}

TEST_F(CatalogueTest, DownloadFilePath) {
  Sandbox box({{'C', ""}, {'D', ""}});
  box.installInProcess();
  // Creates a real file behind D:\cache\found.exe, so that package path exists, while the
  // "deleted.exe" case names one that does not.
  vireo::testing::writeHostFile(box.driveRoot('D') + "/cache/found.exe", "MZ");

  // A packagePath that names an existing file wins over the folder and tag. Otherwise the path is
  // the folder, a backslash (added unless the folder already ends in one), then "zkinst_" + tag +
  // ".exe". A trailing '/' still gets a backslash, and an empty folder and tag give
  // "\zkinst_.exe".
  struct Case {
    const wchar_t *packagePath, *folder, *tag, *expected;
  } cases[] = {
      {L"", L"D:\\cache", L"9.1.2", L"D:\\cache\\zkinst_9.1.2.exe"},
      {L"", L"D:\\cache\\", L"9.1.2", L"D:\\cache\\zkinst_9.1.2.exe"},
      {L"", L"D:\\cache/", L"9", L"D:\\cache/\\zkinst_9.exe"},
      {L"", L"", L"", L"\\zkinst_.exe"},
      {L"D:\\cache\\found.exe", L"D:\\other", L"9.1.2", L"D:\\cache\\found.exe"},
      {L"D:\\cache\\deleted.exe", L"D:\\cache", L"9.1.2", L"D:\\cache\\zkinst_9.1.2.exe"},
  };
  for (const auto& c : cases) {
    config().packagePath = c.packagePath;
    EXPECT_EQ(config().getDownloadFilePath(c.folder, c.tag), c.expected) << c.packagePath;
  }
}

}  // namespace
