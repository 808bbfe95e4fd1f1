// Reading the configuration reply: fields, the game item, type rules, log
// lines, and hostile replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameconfig_fixture.h"

namespace gameconfig_tests {
namespace {

// The log source whose messages the tests compare in order.
constexpr const char* kFunction = "BXDownloaderModel::_initAppInfoForCN";

// offer_ lives for the whole test, so consecutive reads in one test fill the same offer unless the
// test clears it.
class GameReplyTest : public GameConfigTest {
 protected:
  // Reads a reply into the offer the test holds.
  void read(const std::string& reply) { model()._initAppInfoForCN(reply, offer_); }

  GameOffer offer_;
};

// Without installApkUrl or gameid, the item is marked for the app store and named "app". The
// package name also becomes the offer's package and the run app.
TEST_F(GameReplyTest, APackageWithoutAddressOrGameIsForTheAppStore) {
  read(R"({"data": {"packageName": "com.example.game"}})");
  ASSERT_EQ(offer_.items.size(), 1u);
  const GameItem& item = offer_.items[0];
  EXPECT_EQ(item.packageName, L"com.example.game");
  EXPECT_TRUE(item.fromAppStore);
  EXPECT_EQ(item.appName, L"app");
  EXPECT_EQ(item.gameId, L"");
  EXPECT_FALSE(item.isXapk);
  EXPECT_EQ(offer_.packageName, L"com.example.game");
  EXPECT_EQ(offer_.config.runApp, L"com.example.game");
  // No "blockAds": advertising is off.
  EXPECT_FALSE(offer_.config.adSupport);
  // The log holds exactly four lines: the start, the ad flag as 0 or 1, then the background and
  // shortcut icon addresses, which are empty when absent.
  EXPECT_EQ(log_.messages(kFunction),
            (std::vector<std::wstring>{L"calc json", L"ad suport 0", L"bg: ", L"icon: "}));
}

// Keys the reading knows map onto the game item and the configuration; the item's iconUrl and
// apkPath are not filled from any of them.
TEST_F(GameReplyTest, EveryKeyOfAFullReply) {
  read(R"({"code": 0, "data": {
      "packageName": "com.example.game", "installFileName": "王者",
      "installApkUrl": "https://h/game.apk", "playerLoadingBgV": "https://h/v.jpg",
      "playerLoadingBgH": "https://h/h.jpg", "startupTitle": "王者荣耀",
      "desktopGameIco": "https://h/icon.png", "desktopGamePng": "https://h/window.png",
      "desktopGameName": "王者", "installBg": "https://h/bg.jpg",
      "desktopWallpaper": "https://h/wall.jpg", "resolution": "1280x720",
      "gameid": 1024, "cleanmodel": 1, "blockAds": 0, "xapk": 1}})");
  ASSERT_EQ(offer_.items.size(), 1u);
  const GameItem& item = offer_.items[0];
  EXPECT_EQ(item.appName, L"王者");
  EXPECT_EQ(item.apkUrl, L"https://h/game.apk");
  EXPECT_FALSE(item.fromAppStore);
  EXPECT_EQ(item.resolution, L"1280x720");
  // A numeric gameid is stored as its decimal text.
  EXPECT_EQ(item.gameId, L"1024");
  EXPECT_TRUE(item.isXapk);
  EXPECT_EQ(item.iconUrl, L"");
  EXPECT_EQ(item.apkPath, L"");
  const GameConfiguration& c = offer_.config;
  EXPECT_EQ(c.loadingImageV, L"https://h/v.jpg");
  EXPECT_EQ(c.loadingImageH, L"https://h/h.jpg");
  EXPECT_EQ(c.startupTitle, L"王者荣耀");
  EXPECT_EQ(c.shortcutIconUrl, L"https://h/icon.png");
  EXPECT_EQ(c.windowIconUrl, L"https://h/window.png");
  EXPECT_EQ(c.shortcutName, L"王者");
  EXPECT_EQ(c.installBg, L"https://h/bg.jpg");
  EXPECT_EQ(c.wallpaperUrl, L"https://h/wall.jpg");
  EXPECT_TRUE(c.adSupport);
  EXPECT_TRUE(c.cleanMode);
  EXPECT_EQ(log_.messages(kFunction),
            (std::vector<std::wstring>{L"calc json", L"ad suport 1", L"bg: https://h/bg.jpg",
                                       L"icon: https://h/icon.png"}));
}

// A key of another type leaves its field as it was.
TEST_F(GameReplyTest, KeysOfTheWrongTypeChangeNothing) {
  // Preset values show which fields a mistyped key leaves alone.
  GameConfiguration& c = offer_.config;
  c.startupTitle = L"kept";
  c.cleanMode = true;
  offer_.packageName = L"com.from.launch";
  read(R"({"data": {"packageName": 7, "startupTitle": ["x"],
      "cleanmodel": "0", "blockAds": "0", "gameid": "1024", "installApkUrl": null}})");
  EXPECT_TRUE(offer_.items.empty());  // no package name
  // The offer keeps the package it had from the launch when the reply's package is not a string.
  EXPECT_EQ(offer_.packageName, L"com.from.launch");
  EXPECT_EQ(c.startupTitle, L"kept");
  EXPECT_TRUE(c.cleanMode);
  EXPECT_FALSE(c.adSupport);  // "blockAds" is not a number equal to 0
}

// Only integral numbers give a gameId: 1024.0 becomes "1024" and the largest 64-bit unsigned value
// is kept digit for digit, while 1.5, 1e300 and true leave it empty. The same reply shows blockAds
// 0.0 counting as zero, xapk 0.5 counting as set, and cleanmodel 0 as off.
TEST_F(GameReplyTest, NumbersOfEveryShape) {
  struct Case {
    const char* gameid;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {"1024", L"1024"},   {"-7", L"-7"},       {"1024.0", L"1024"},
      {"18446744073709551615", L"18446744073709551615"},
      {"1.5", L""},        {"1e300", L""},      {"true", L""},
  };
  for (const auto& c : cases) {
    // Only the items are cleared; the configuration carries over between cases.
    offer_.items.clear();
    read(std::string(R"({"data": {"packageName": "p", "gameid": )") +
                              c.gameid + R"(, "blockAds": 0.0, "xapk": 0.5, "cleanmodel": 0}})");
    ASSERT_EQ(offer_.items.size(), 1u) << c.gameid;
    EXPECT_EQ(offer_.items[0].gameId, c.expected) << c.gameid;
    EXPECT_TRUE(offer_.config.adSupport);
    EXPECT_TRUE(offer_.items[0].isXapk);
    EXPECT_FALSE(offer_.config.cleanMode);
  }
}

// A default offer has advertising on. Each of these replies stops before the ad flag is read, so
// it stays on. The second log line names where reading stopped: not an object, no data key, or
// data that is not an object.
TEST_F(GameReplyTest, RepliesWithoutAnObjectOrDataChangeNothing) {
  struct Case {
    std::string reply;
    const wchar_t* logged;
  };
  const Case cases[] = {
      {"<html>502 Bad Gateway</html>", L"not object"},
      {"[1, 2]", L"not object"},
      {"\"data\"", L"not object"},
      {R"({"data": {"packageName": "p"})", L"not object"},  // cut short
      {std::string(200000, '['), L"not object"},             // nested beyond any stack
      {R"({"code": 0})", L"no data"},
      {R"({"data": "packageName"})", L"data is not object"},
      {R"({"data": [{"packageName": "p"}]})", L"data is not object"},
  };
  for (const auto& c : cases) {
    log_.clear();
    read(c.reply);
    // Failure messages show only the reply's first 40 characters, since one reply is 200,000
    // characters long.
    EXPECT_TRUE(offer_.items.empty()) << c.reply.substr(0, 40);
    EXPECT_TRUE(offer_.config.adSupport) << c.reply.substr(0, 40);
    EXPECT_EQ(log_.messages(kFunction), (std::vector<std::wstring>{L"calc json", c.logged}))
        << c.reply.substr(0, 40);
  }
}

// Inside data, 100,000 levels of nesting under an unknown key and a 4 MiB string neither abort the
// reading nor shorten the title.
TEST_F(GameReplyTest, DeepAndHugeValuesInsideDataAreSurvived) {
  const std::string huge(4 * 1024 * 1024, 'x');
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  read(R"({"data": {"packageName": "p", "nested": )" + deep +
                            R"(, "startupTitle": ")" + huge + R"("}})");
  ASSERT_EQ(offer_.items.size(), 1u);
  EXPECT_EQ(offer_.config.startupTitle.size(), huge.size());
}

}  // namespace
}  // namespace gameconfig_tests
