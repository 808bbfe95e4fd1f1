// The decision at the end of the installation, as a table: the window's
// flags, the launch parameters and the first game item against the action,
// the emulator's argument text and what the window does afterwards.
#include "model/completion_plan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/code_pages.h"

namespace {

using Action = CompletionPlan::Action;

// Builds an item with the given address, package, game id and store flag. The fixed non-ASCII app
// name appears in the app-store argument text, so that case checks it passes through unchanged.
GameItem item(std::wstring apkUrl, std::wstring packageName, std::wstring gameId, bool fromAppStore) {
  GameItem i;
  i.apkUrl = std::move(apkUrl);
  i.packageName = std::move(packageName);
  i.gameId = std::move(gameId);
  i.fromAppStore = fromAppStore;
  i.appName = L"天空之城";
  return i;
}

// One row of the table: the facts passed to planInstallFinished and the plan fields expected back.
// arguments is the emulator's argument text, empty when none is expected.
struct PlanCase {
  const char* name;
  CompletionFacts facts;
  bool ignore;
  Action action;
  std::wstring arguments;
  bool hideAndQuit;
  bool finished;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const PlanCase& c) { return out << c.name; }

// A case's description as a test name: "an item with a game id" gives
// "AnItemWithAGameId" (letters and digits only, as test names must be).
std::string testNameOf(const char* description) {
  std::string name;
  bool wordStart = true;
  for (const char* c = description; *c; ++c) {
    if (*c == '\'') continue;  // "emulator's" is one word
    // Casting to unsigned char keeps isalnum and toupper defined for bytes above 127.
    if (std::isalnum(static_cast<unsigned char>(*c))) {
      name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return name;
}

class CompletionPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(CompletionPlanTest, DecidesAsTheWindowWould) {
  const PlanCase& c = GetParam();
  CompletionPlan plan = planInstallFinished(c.facts);
  EXPECT_EQ(plan.ignore, c.ignore);
  // When the plan says ignore, none of its other fields are checked.
  if (c.ignore) return;
  EXPECT_EQ(plan.fillProgressBar, c.facts.success);
  // Actions are compared as ints, so a mismatch prints as a number.
  EXPECT_EQ(static_cast<int>(plan.action), static_cast<int>(c.action));
  EXPECT_EQ(platform::wideToUtf8(plan.playerArguments), platform::wideToUtf8(c.arguments));
  EXPECT_EQ(plan.hideAndQuit, c.hideAndQuit);
  EXPECT_EQ(plan.finished, c.finished);
}

// One item per branch of the table: store, game id, address only, nothing at all, and package
// only.
const GameItem kStoreItem = item(L"", L"com.tallis.game", L"", true);
const GameItem kIdItem = item(L"https://cdn/x.apk", L"com.tallis.game", L"1024", false);
const GameItem kUrlItem = item(L"https://cdn/x.apk", L"com.tallis.game", L"", false);
const GameItem kNoPackageItem = item(L"", L"", L"", false);
const GameItem kPackageOnlyItem = item(L"", L"com.tallis.game", L"", false);

// Each case becomes its own test named by testNameOf, so descriptions must give distinct names;
// gtest rejects duplicate parameter names.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionPlanTest,
    ::testing::Values(
        PlanCase{"an earlier install error changes nothing",
                 {true, true, L"1024", L"com.tallis.game", {kIdItem}}, true, Action::FinishPage,
                 L"", false, false},
        PlanCase{"a launch game id wins over the items",
                 {false, true, L"77", L"com.tallis.game", {kUrlItem}}, false,
                 Action::RunGameWithShortcut, L"", true, false},
        PlanCase{"an app-store item goes to the emulator's store",
                 {false, true, L"", L"com.tallis.game", {kStoreItem, kUrlItem}}, false,
                 Action::RunPlayer,
                 L"apk=|show=true|package=com.tallis.game|downloadapkurl=;S.package=com.tallis.game"
                 L";S.appname=天空之城;S.appicon=;S.appsize=96",
                 true, false},
        PlanCase{"an item with a game id",
                 {false, true, L"", L"", {kIdItem}}, false, Action::RunPlayer,
                 L"apk=|show=true|package=com.tallis.game|downloadgameid=1024", true, false},
        PlanCase{"an item with an address opens the game page",
                 {false, true, L"", L"", {kUrlItem}}, false, Action::GamePage, L"", false, false},
        PlanCase{"an item without a package name opens the game page",
                 {false, true, L"", L"", {kNoPackageItem}}, false, Action::GamePage, L"", false,
                 false},
        PlanCase{"a package without address or id is downloaded by the emulator",
                 {false, true, L"", L"", {kPackageOnlyItem}}, false, Action::RunPlayer,
                 L"apk=|show=true|package=com.tallis.game|downloadpackage=com.tallis.game", true,
                 false},
        PlanCase{"a launch package without items",
                 {false, true, L"", L"com.tallis.game", {}}, false, Action::RunGame, L"", true,
                 false},
        PlanCase{"nothing to deliver after a success: the finish page",
                 {false, true, L"", L"", {}}, false, Action::FinishPage, L"", false, true},
        PlanCase{"nothing to deliver after a failure: the progress page stays",
                 {false, false, L"", L"", {}}, false, Action::StayOnProgressPage, L"", false,
                 true},
        // Nothing was installed: neither the emulator nor a game is started.
        PlanCase{"a failure with a launch game id stays on the progress page",
                 {false, false, L"77", L"com.tallis.game", {kIdItem}}, false,
                 Action::StayOnProgressPage, L"", false, true},
        PlanCase{"a failure with an item stays on the progress page",
                 {false, false, L"", L"", {kStoreItem}}, false, Action::StayOnProgressPage, L"",
                 false, true},
        PlanCase{"a failure with a launch package stays on the progress page",
                 {false, false, L"", L"com.tallis.game", {}}, false, Action::StayOnProgressPage,
                 L"", false, true}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return testNameOf(info.param.name); });

// With an address item first and a game-id item second, the plan opens the game page and carries
// an item to it. The address item alone yields no argument text.
TEST(CompletionPlan, TheGamePageCarriesTheItemToDeliver) {
  CompletionFacts facts{false, true, L"", L"", {kUrlItem, kIdItem}};
  CompletionPlan plan = planInstallFinished(facts);
  ASSERT_EQ(static_cast<int>(plan.action), static_cast<int>(Action::GamePage));
  EXPECT_EQ(plan.gameItem.apkUrl, kUrlItem.apkUrl);
  EXPECT_EQ(plan.gameItem.appName, L"天空之城");
  EXPECT_EQ(gameItemArguments(kUrlItem), L"") << "the game page, not an argument text";
}

}  // namespace
