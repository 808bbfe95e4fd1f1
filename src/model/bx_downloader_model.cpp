/*
 * Implements the model's lifetime and start-up. getInstance creates the singleton lazily, and its
 * notification slots only log until a window fills them. init reads the launch parameters,
 * computes the install path, starts reporting and then starts urlThread. uninit cancels transfers,
 * stops worker threads within a limit and cancels the pending UI tasks. A thread that does not
 * stop in time sets threadLetGo_, and deleteInstance then leaves the object allocated.
 */
#include "model/bx_downloader_model.h"

#include <string>
#include <utility>

#include "launch/launch_parameters.h"
#include "tasks/runable.h"
#include "tasks/thread_check.h"
#include "tasks/ui_dispatcher.h"
#include "config/config_imp.h"
#include "platform/timeouts.h"
#include "report/zk_reporter.h"
#include "utility/log.h"
#include "utility/ufile.h"

namespace {

BXDownloaderModel* instance = nullptr;

// Launch-parameter lines are written under the name of the step that reads them.
constexpr const char* kInitFunction = "BXDownloaderModel::init";
constexpr const char* kSlotsFunction = "BXDownloaderModel::setNotifications";

void logLines(const std::vector<std::wstring>& lines) {
  for (const auto& line : lines) VLOG_AS(kInitFunction, L"%ls", line.c_str());
}

// A slot that no window has taken yet: it says so instead of throwing.
template <class... Args>
std::function<void(Args...)> unfilledSlot(const wchar_t* name) {
  // `name` is kept as a pointer; every caller here passes a string literal, which lasts for the
  // program's run.
  return [name](Args...) { VLOG_AS(kSlotsFunction, L"%ls: no window takes it yet", name); };
}

}  // namespace

BXDownloaderModel* BXDownloaderModel::getInstance() {
  if (!instance) instance = new BXDownloaderModel();
  return instance;
}

BXDownloaderModel* BXDownloaderModel::peekInstance() { return instance; }

void BXDownloaderModel::deleteInstance() {
  if (!instance) return;
  // Set by stopWithinLimit or by keepAliveForLetGoThread.
  if (instance->threadLetGo_) {
    // A thread let go at teardown may still use the object: it stays alive
    // (the process is ending), only the instance is emptied.
    VLOG(L"a worker thread is still running; the model is kept alive");
  } else {
    delete instance;
  }
  instance = nullptr;
}

void BXDownloaderModel::keepAliveForLetGoThread() {
  UI_THREAD_CHECK();
  threadLetGo_ = true;
}

BXDownloaderModel::BXDownloaderModel() {
  notify.onDownloadProgress = unfilledSlot<int, int, int>(L"onDownloadProgress");
  notify.onDownloadSucceeded = unfilledSlot<>(L"onDownloadSucceeded");
  notify.onDownloadFailed = unfilledSlot<>(L"onDownloadFailed");
  notify.onInstallFinished = unfilledSlot<bool>(L"onInstallFinished");
  notify.onAppInfo = unfilledSlot<const std::wstring&, const std::wstring&, const std::wstring&>(
      L"onAppInfo");
  notify.onEnvironmentResult = unfilledSlot<bool>(L"onEnvironmentResult");
  notify.onNetworkUnavailable = unfilledSlot<>(L"onNetworkUnavailable");
}

bool BXDownloaderModel::setNotifications(Notifications slots) {
  UI_THREAD_CHECK();
  // Every slot is checked before any is taken, so a refused set leaves all current slots
  // unchanged.
  const std::pair<bool, const wchar_t*> filled[] = {
      {static_cast<bool>(slots.onDownloadProgress), L"onDownloadProgress"},
      {static_cast<bool>(slots.onDownloadSucceeded), L"onDownloadSucceeded"},
      {static_cast<bool>(slots.onDownloadFailed), L"onDownloadFailed"},
      {static_cast<bool>(slots.onInstallFinished), L"onInstallFinished"},
      {static_cast<bool>(slots.onAppInfo), L"onAppInfo"},
      {static_cast<bool>(slots.onEnvironmentResult), L"onEnvironmentResult"},
      {static_cast<bool>(slots.onNetworkUnavailable), L"onNetworkUnavailable"},
  };
  std::wstring empty;
  for (const auto& [isFilled, name] : filled) {
    // Builds a comma-separated list; for example, missing onAppInfo and onNetworkUnavailable logs
    // "onAppInfo, onNetworkUnavailable".
    if (!isFilled) empty += (empty.empty() ? L"" : L", ") + std::wstring(name);
  }
  if (!empty.empty()) {
    VLOG(L"notification slots left empty: %ls; none of the new slots is taken", empty.c_str());
    return false;
  }
  notify = std::move(slots);
  return true;
}

void BXDownloaderModel::init(const wchar_t* commandLine) {
  UI_THREAD_CHECK();
  // The file name's edition goes into ConfigImp before the install location is computed from it.
  // The command line's game is appended after the file name's package is stored.
  readFileNameParameters();
  _calcInstallPath();
  readCommandLineParameters(commandLine);
  const std::wstring pcid = ConfigImp::getInstance()->getPCIDNew();
  ZKReporter::getInstance()->start(openid, pcid);
  {
    // urlThread may complete the offer from the operator configuration.
    std::lock_guard<std::mutex> lock(offerMutex_);
    // Set under the lock before urlThread exists, so awaitGameOffer cannot treat the offer as
    // settled too early. If the thread fails to start, settleGameOffer ends the wait at once.
    offerPending_ = true;
  }
  if (!urlThread_.start(new MemberFuncRunable(this, &BXDownloaderModel::_threadGetPlayerUrl))) {
    VLOG(L"url thread not started");
    settleGameOffer();
  }
}

void BXDownloaderModel::uninit() {
  UI_THREAD_CHECK();
  BLOCKING_CALL_ON_UI_THREAD("teardown waits for the worker threads within their limits");
  defaultUrlTimer_.kill();
  instanceMutex_.reset();

  stopUrlThread();
  // A thread blocked in a transfer ends only once its transfer is
  // interrupted: each stop request comes with its downloaders' cancel.
  installThread_.requestStop();
  customisationDownloader_.cancel();
  stopWithinLimit(installThread_);
  // Set before the stop request so that downloadThread's transfers see the cancel while they are
  // still running.
  downloadCancel_.store(true);
  downloadThread_.requestStop();
  primaryDownloader_.cancel();
  spareDownloader_.cancel();
  stopWithinLimit(downloadThread_);
  // Again after the stops: a request a let-go thread opened meanwhile is
  // closed too.
  customisationDownloader_.cancel();
  primaryDownloader_.cancel();
  spareDownloader_.cancel();

  // Last step: tasks already posted under the owner key are dropped, so none of them runs after
  // teardown.
  taskOwner_.cancel();
}

void BXDownloaderModel::stopWithinLimit(WorkerThread& thread) {
  // stop returns false when the thread has not ended within the "threadStop" limit.
  if (!thread.stop(platform::waitMs(platform::Timeout::threadStop))) {
    VLOG(L"a worker thread did not end in time and was let go");
    threadLetGo_ = true;
  }
}

void BXDownloaderModel::postToUi(std::function<void()> task) {
  UiDispatcher::post(taskOwner_.key(), new FunctionRunable(std::move(task)));
}

void BXDownloaderModel::readFileNameParameters() {
  launch::FileNameParameters read = launch::readFileNameParameters(utility::ufile::getModulePath());
  logLines(read.logLines);
  // Only values that passed their checks overwrite a field; anything else keeps what was there.
  if (!read.openid.empty()) openid = read.openid;
  if (!read.gameId.empty()) gameId = read.gameId;
  if (read.edition) ConfigImp::getInstance()->edition = *read.edition;
  if (!read.packageName.empty()) {
    // The offer is copied out, changed and stored back as a whole value, because the offer's
    // getter and setter hand it over under offerMutex_.
    GameOffer offer = getGameOffer();
    offer.packageName = read.packageName;
    setGameOffer(offer);
  }
}

void BXDownloaderModel::readCommandLineParameters(const wchar_t* commandLine) {
  launch::CommandLineParameters read = launch::readCommandLineParameters(commandLine);
  logLines(read.logLines);
  if (!read.gameItem) return;
  GameItem item;
  item.apkUrl = read.gameItem->apkUrl;
  item.appName = read.gameItem->appName;
  item.packageName = read.gameItem->packageName;
  GameOffer offer = getGameOffer();
  // The command line's game is appended after any items the offer already holds.
  offer.items.push_back(std::move(item));
  setGameOffer(offer);
}
