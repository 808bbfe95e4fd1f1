/*
 * Turns the facts known when an installation ends into one plan for the main window, and builds
 * the emulator's argument text for a game item. planInstallFinished tests the facts in a fixed
 * order: an earlier installer error, then failure, then a launch game identifier, then the first
 * game item, then a launch package, and otherwise the finish page. completionFactsOf gathers these
 * facts from a copy of the model's game offer. gameItemArguments and the planner share
 * needsGamePage, so an item sent to the game page never gets argument text.
 */
#include "model/completion_plan.h"

#include "config/installer_contract.h"
#include "model/bx_downloader_model.h"

namespace {

using Action = CompletionPlan::Action;

// "apk=" + local package path + "|show=true" + "|package=" + package name.
std::wstring handOverPrefix(const GameItem& item) {
  return std::wstring(contract::kArgApk) + item.apkPath + L"|" + contract::kArgShow + L"|" +
         contract::kArgPackage + item.packageName;
}

// What the emulator's app store needs to fetch the game itself.
std::wstring appStoreDownloadPart(const GameItem& item) {
  return item.apkUrl + L";S.package=" + item.packageName + L";S.appname=" + item.appName +
         L";S.appicon=" + item.iconUrl + L";S.appsize=96";
}

// An item needs the game page when it is not from the app store, has no game identifier, and
// either has no package name or has a download address; e.g. package "p" with an empty apkUrl goes
// to the emulator with the downloadpackage argument instead.
bool needsGamePage(const GameItem& item) {
  return !item.fromAppStore && item.gameId.empty() &&
         (item.packageName.empty() || !item.apkUrl.empty());
}

}  // namespace

std::wstring gameItemArguments(const GameItem& item) {
  if (item.fromAppStore) {
    return handOverPrefix(item) + L"|" + contract::kArgDownloadApkUrl + appStoreDownloadPart(item);
  }
  if (!item.gameId.empty()) {
    return handOverPrefix(item) + L"|" + contract::kArgDownloadGameId + item.gameId;
  }
  // The empty text matches planInstallFinished, which sends such an item to GamePage and never
  // uses argument text for it.
  if (needsGamePage(item)) return {};
  return handOverPrefix(item) + L"|" + contract::kArgDownloadPackage + item.packageName;
}

CompletionPlan planInstallFinished(const CompletionFacts& facts) {
  CompletionPlan plan;
  if (facts.installError) {
    plan.ignore = true;
    return plan;
  }
  plan.fillProgressBar = facts.success;
  // A full installer that could not even start left no emulator to start or
  // to give a game to: the progress page stays.
  if (!facts.success) {
    plan.action = Action::StayOnProgressPage;
    plan.finished = true;
    return plan;
  }

  // A launch game identifier wins over any game item or launch package.
  if (!facts.launchGameId.empty()) {
    plan.action = Action::RunGameWithShortcut;
    plan.hideAndQuit = true;
    return plan;
  }
  if (!facts.gameItems.empty()) {
    // Only the first item decides; any later items play no part in the plan.
    const GameItem& item = facts.gameItems.front();
    if (needsGamePage(item)) {
      plan.action = Action::GamePage;
      plan.gameItem = item;
      return plan;
    }
    plan.action = Action::RunPlayer;
    plan.playerArguments = gameItemArguments(item);
    plan.hideAndQuit = true;
    return plan;
  }
  if (!facts.launchPackage.empty()) {
    plan.action = Action::RunGame;
    plan.hideAndQuit = true;
    return plan;
  }
  plan.action = Action::FinishPage;
  plan.finished = true;
  return plan;
}

CompletionFacts completionFactsOf(const BXDownloaderModel& model, bool installError, bool success) {
  CompletionFacts facts;
  facts.installError = installError;
  facts.success = success;
  const GameOffer offer = model.getGameOffer();
  facts.launchGameId = model.gameId;
  facts.launchPackage = offer.packageName;
  facts.gameItems = offer.items;
  return facts;
}
