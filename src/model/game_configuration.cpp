// The companion game: the operator configuration fetched for the link's
// openid (its reply, the game item it gives, the window's branding
// pictures), the customisation of the installed emulator for the game
// (pictures, icon, "data.ini" settings), the game's desktop shortcut, and
// the emulator's start for the game of the launch parameters.
#include <rapidjson/document.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "tasks/thread_check.h"
#include "config/config_imp.h"
#include "config/installer_contract.h"
#include "model/bx_downloader_model.h"
#include "model/game_file_names.h"
#include "net/zk_curl_downloader.h"
#include "platform/clock.h"
#include "platform/registry_store.h"
#include "platform/timeouts.h"
#include "utility/disk.h"
#include "utility/ini_file.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/ustring.h"

namespace {

namespace us = utility::ustring;

// A branding picture that only the libcurl fall-back fetched must be larger
// than this: libcurl also stores error pages.
constexpr std::uint64_t kMinFallbackPictureBytes = 5120;
// A shorter icon address is no address.
constexpr std::size_t kMinIconUrlLength = 10;
constexpr auto kIconRetryPause = std::chrono::milliseconds(200);
// The customisation's lines, also those of its helpers.
constexpr const char* kCustomiseFunction = "BXDownloaderModel::applyGameConfig";
// The customisation looks at a stop request this often while it waits for
// the configuration.
constexpr auto kOfferWaitSlice = std::chrono::milliseconds(100);

// openids of five characters or more, and the test openid "123", have a
// configuration.
bool hasConfiguration(const std::wstring& openid) {
  return openid.size() >= 5 || openid == L"123";
}

// Adds a final backslash unless the text is empty or already ends with one: "C:\x" and "C:\x\"
// both give "C:\x\", and empty text stays empty.
std::wstring withSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

// Pictures go under the application data folder, in the branding folder, named by openid plus
// suffix; e.g. openid "12345" with "_bg.jpg" gives ...\12345_bg.jpg.
std::wstring brandingPicturePath(const std::wstring& openid, const wchar_t* suffix) {
  return utility::ufile::getAppDataDir() + L"\\" + contract::kBrandingFolder + L"\\" + openid +
         suffix;
}

// False when the file is missing or its size cannot be read; a file of exactly 5120 bytes also
// fails, because the test is strictly greater.
bool largerThanFallbackMinimum(const std::wstring& path) {
  std::uint64_t size = 0;
  return utility::ufile::isExist(path) && utility::ufile::getFileSize(path, size) &&
         size > kMinFallbackPictureBytes;
}

// A branding picture: the second stack, else libcurl, whose file counts only
// above the minimum size. A picture that did not arrive leaves no file.
bool fetchBrandingPicture(utility::CHttpDownloader& downloader, const std::wstring& url,
                          const std::wstring& path) {
  // The parent folder is created first so that either stack can write the file.
  utility::ufile::makeDir(utility::ufile::getParentDir(path));
  bool arrived = downloader.download2file(url, path, nullptr, false);
  if (!arrived) {
    // The fall-back shares the downloader's cancel token, so cancelling the downloader also ends
    // it.
    ZKCurlDownloader curl(&downloader.cancelToken());
    arrived = curl.downloadFile(path, us::wideToAnsi(url), nullptr) &&
              largerThanFallbackMinimum(path);
  }
  // Removing the file also drops a small error page that libcurl stored.
  if (!arrived) utility::ufile::removeFile(path);
  return arrived;
}

// A picture for the emulator: the second stack, else libcurl.
bool fetchEmulatorPicture(utility::CHttpDownloader& downloader, const std::wstring& url,
                          const std::wstring& path) {
  // Unlike the branding fetch, the libcurl file is accepted at any size and a failed file is not
  // removed; applyGameConfig ignores the result.
  if (downloader.download2file(url, path, nullptr, false)) return true;
  ZKCurlDownloader curl(&downloader.cancelToken());
  return curl.downloadFile(path, us::wideToAnsi(url), nullptr);
}

// --- the reply ----------------------------------------------------------------

std::wstring textOf(const rapidjson::Value& value) {
  // Uses the stored length, so text with embedded zero characters is converted whole.
  return us::utf8ToWide(std::string(value.GetString(), value.GetStringLength()));
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
  auto found = object.FindMember(key);
  // Null when the key is absent; callers test the type separately.
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// Sets the field from a text member; another type leaves it as it is.
void readText(const rapidjson::Value& data, const char* key, std::wstring& field) {
  const rapidjson::Value* value = member(data, key);
  if (value && value->IsString()) field = textOf(*value);
}

bool readNumber(const rapidjson::Value& data, const char* key, double& number) {
  const rapidjson::Value* value = member(data, key);
  if (!value || !value->IsNumber()) return false;
  number = value->GetDouble();
  return true;
}

// A number as decimal text; false for a fraction or a number beyond 64 bits.
bool readDecimal(const rapidjson::Value& data, const char* key, std::wstring& text) {
  const rapidjson::Value* value = member(data, key);
  if (!value || !value->IsNumber()) return false;
  // Integers are written exactly; only values held as a double reach the check below, e.g. 12.0
  // gives "12" while 12.5 fails.
  if (value->IsInt64()) return text = std::to_wstring(value->GetInt64()), true;
  if (value->IsUint64()) return text = std::to_wstring(value->GetUint64()), true;
  const double number = value->GetDouble();
  // The 9.2e18 bound keeps the cast to long long within its range, whose maximum is about 9.22e18.
  if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) >= 9.2e18) {
    return false;
  }
  text = std::to_wstring(static_cast<long long>(number));
  return true;
}

}  // namespace

GameOffer BXDownloaderModel::getGameOffer() const {
  // Returns a copy taken under the lock, so a reader on another thread never sees a half-written
  // offer.
  std::lock_guard<std::mutex> lock(offerMutex_);
  return offer_;
}

void BXDownloaderModel::setGameOffer(const GameOffer& offer) {
  std::lock_guard<std::mutex> lock(offerMutex_);
  offer_ = offer;
}

// The pending flag is cleared under the same lock as the write, so a waiter in awaitGameOffer that
// wakes sees the new offer.
void BXDownloaderModel::publishGameOffer(const GameOffer& offer) {
  {
    std::lock_guard<std::mutex> lock(offerMutex_);
    offer_ = offer;
    offerPending_ = false;
  }
  // Waiters are woken after the lock is released, so they need not block on it again at once.
  offerSettled_.notify_all();
}

// Clears the pending flag and wakes waiters but leaves the offer as it is.
void BXDownloaderModel::settleGameOffer() {
  {
    std::lock_guard<std::mutex> lock(offerMutex_);
    offerPending_ = false;
  }
  offerSettled_.notify_all();
}

GameOffer BXDownloaderModel::awaitGameOffer() {
  std::unique_lock<std::mutex> lock(offerMutex_);
  // With nothing pending, the current offer is returned at once.
  if (offerPending_) {
    // An installer found on disk can start the installation while urlThread
    // still fetches the configuration: wait for it rather than customise
    // without it, but never for long.
    const std::uint32_t limitMs = platform::waitMs(platform::Timeout::gameOfferWait);
    VLOG_AS(kCustomiseFunction, L"the game configuration is still being fetched; waiting up to %u ms",
            limitMs);
    const std::uint32_t start = platform::tickCount();
    // The wait ends on publication or settling, on a stop request of the install thread, or once
    // the limit has passed.
    while (offerPending_ && !installThread_.isStopping() &&
           platform::tickCount() - start < limitMs) {
      // Waking every 100 ms lets a stop request be noticed even when no notification comes.
      offerSettled_.wait_for(lock, kOfferWaitSlice);
    }
    if (offerPending_) {
      VLOG_AS(kCustomiseFunction, L"no game configuration yet; the emulator is customised without it");
    }
  }
  return offer_;
}

void BXDownloaderModel::_getPackageByOpenID() {
  // Shorter openids other than "123" return before any fetch or publication.
  if (!hasConfiguration(openid)) return;
  // Works on a copy of the current offer, so fields from the launch parameters, such as the
  // package name, stay unless the reply replaces them.
  GameOffer offer = getGameOffer();
  VLOG(L"start get openid : %ls 's config", openid.c_str());
  const std::wstring url = ConfigImp::getInstance()->getOpenidConfigUrl(openid, offer.packageName);
  VLOG(L"url %ls", url.c_str());

  std::string reply;
  // When the first stack fails, its partial reply is cleared and libcurl tries once; its result is
  // not checked, and an empty reply simply skips parsing.
  if (!urlDownloader_.download2mem(reply, url)) {
    reply.clear();
    ZKCurlDownloader curl(&urlDownloader_.cancelToken());
    curl.downloadMemory(us::wideToAnsi(url), reply, {});
  }
  VLOG(L"get config sucess %ls", us::utf8ToWide(reply).c_str());
  if (!reply.empty()) _initAppInfoForCN(reply, offer);
  VLOG(L"package is %ls", offer.packageName.c_str());
  // A thread asked to stop no longer writes (the model is shutting down).
  if (urlThread_.isStopping()) return;
  // The offer is published even after an empty or unparsable reply, which releases awaitGameOffer
  // with whatever the launch parameters gave.
  publishGameOffer(offer);

  const GameConfiguration& config = offer.config;
  if (!config.installBg.empty()) {
    const std::wstring path = brandingPicturePath(openid, L"_bg.jpg");
    // A picture left from an earlier run is removed first, so the window never shows an old
    // background.
    if (utility::ufile::isExist(path)) utility::ufile::removeFile(path);
    VLOG(L"start download bg %ls", config.installBg.c_str());
    if (fetchBrandingPicture(urlDownloader_, config.installBg, path)) {
      // Runs on the UI thread; path is copied into the lambda, which outlives this frame.
      postToUi([this, path] {
        notify.onAppInfo(path, L"", L"");
      });
      // A delivered background ends the branding step: the window icon is fetched only when there
      // is no background address or its picture did not arrive.
      return;
    }
  }
  if (urlThread_.isStopping()) return;
  // The icon is fetched only together with a shortcut name, because the window receives both in
  // one notification.
  if (!config.windowIconUrl.empty() && !config.shortcutName.empty()) {
    const std::wstring path = brandingPicturePath(openid, L"_icon.png");
    if (fetchBrandingPicture(urlDownloader_, config.windowIconUrl, path)) {
      const std::wstring name = config.shortcutName;
      postToUi([this, path, name] {
        notify.onAppInfo(L"", path, name);
      });
    }
  }
}

void BXDownloaderModel::_initAppInfoForCN(const std::string& reply, GameOffer& offer) {
  VLOG(L"calc json");
  rapidjson::Document document;
  // Iterative parsing: a deeply nested hostile reply cannot exhaust the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(reply.data(), reply.size());
  if (document.HasParseError() || !document.IsObject()) {
    VLOG(L"not object");
    return;
  }
  const rapidjson::Value* data = member(document, "data");
  if (!data) {
    VLOG(L"no data");
    return;
  }
  if (!data->IsObject()) {
    VLOG(L"data is not object");
    return;
  }

  GameConfiguration& gameConfig = offer.config;
  GameItem item;
  const rapidjson::Value* package = member(*data, "packageName");
  // The package name fills three places: the item, the offer's package name that runGame uses, and
  // the emulator's runapp setting.
  if (package && package->IsString()) {
    item.packageName = textOf(*package);
    offer.packageName = item.packageName;
    gameConfig.runApp = item.packageName;
  }
  readText(*data, "installFileName", item.appName);
  readText(*data, "installApkUrl", item.apkUrl);
  readText(*data, "playerLoadingBgV", gameConfig.loadingImageV);
  readText(*data, "playerLoadingBgH", gameConfig.loadingImageH);
  readText(*data, "startupTitle", gameConfig.startupTitle);
  readText(*data, "desktopGameIco", gameConfig.shortcutIconUrl);
  readText(*data, "desktopGamePng", gameConfig.windowIconUrl);
  readText(*data, "desktopGameName", gameConfig.shortcutName);
  readText(*data, "installBg", gameConfig.installBg);
  readText(*data, "desktopWallpaper", gameConfig.wallpaperUrl);
  readText(*data, "resolution", item.resolution);
  readDecimal(*data, "gameid", item.gameId);
  double number = 0;
  // cleanmodel changes only when it is present as a number; otherwise the earlier value stays.
  if (readNumber(*data, "cleanmodel", number)) gameConfig.cleanMode = number != 0;
  // Ads stay supported only when blockAds is present as a number and exactly 0; a missing
  // blockAds, a non-number or a value of 1 all give false.
  gameConfig.adSupport = readNumber(*data, "blockAds", number) && number == 0;
  VLOG(L"ad suport %d", gameConfig.adSupport ? 1 : 0);
  if (readNumber(*data, "xapk", number)) item.isXapk = number != 0;
  // An item without its own download address counts as an app-store item, which gameItemArguments
  // hands over with the store's download part.
  item.fromAppStore = item.apkUrl.empty();

  // Without a package name no item is added, but the configuration fields read above are still
  // kept.
  if (!item.packageName.empty()) offer.items.push_back(item);
  VLOG(L"bg: %ls", gameConfig.installBg.c_str());
  VLOG(L"icon: %ls", gameConfig.shortcutIconUrl.c_str());
}

void BXDownloaderModel::applyGameConfig() {
  VLOG(L"start save config");
  const std::wstring installPath = getInstallPath();
  // Without an install path there is nothing to customise, and the offer is not awaited.
  if (installPath.empty()) return;
  // May block up to the gameOfferWait limit while urlThread is still fetching.
  const GameOffer offer = awaitGameOffer();
  const GameConfiguration& gameConfig = offer.config;
  const std::wstring dataFolder = withSeparator(installPath) + contract::kDataFolder;
  utility::ufile::makeDir(dataFolder);

  // Teardown cancels the downloader (which also ends its libcurl fall-back)
  // and asks the thread to stop, which ends the customisation between two
  // transfers.
  utility::CHttpDownloader& downloader = customisationDownloader_;
  // The landscape and portrait loading pictures, then the wallpaper, in that order; an empty
  // address is skipped.
  const std::pair<const std::wstring*, const wchar_t*> pictures[] = {
      {&gameConfig.loadingImageH, L"launch_1920.jpg"},
      {&gameConfig.loadingImageV, L"launch_1080.jpg"},
      {&gameConfig.wallpaperUrl, L"wallpaper.jpg"},
  };
  for (const auto& [url, name] : pictures) {
    // A stop request is checked before each transfer, so at most the running transfer finishes.
    if (installThread_.isStopping()) return;
    if (!url->empty()) fetchEmulatorPicture(downloader, *url, dataFolder + name);
  }

  const std::wstring& iconUrl = gameConfig.shortcutIconUrl;
  // Addresses of 10 characters or fewer are ignored; this guard also keeps the four-character
  // substr below in range.
  if (iconUrl.size() > kMinIconUrlLength && !installThread_.isStopping()) {
    if (isPlainFileName(gameConfig.shortcutName)) {
      // The last four characters decide the format, in any case: ".PNG" counts as png, and
      // anything else is saved straight to the .ico path.
      std::wstring extension = iconUrl.substr(iconUrl.size() - 4);
      us::toLower(extension);
      const bool png = extension == L".png";
      const std::wstring iconPath = dataFolder + gameConfig.shortcutName + L".ico";
      const std::wstring target = png ? dataFolder + gameConfig.shortcutName + L".png" : iconPath;
      VLOG(L"download game icon :%ls", target.c_str());
      // One retry after a 200 ms pause, skipped when the thread is stopping.
      bool fetched = downloader.download2file(iconUrl, target, nullptr, false);
      if (!fetched && !installThread_.isStopping()) {
        std::this_thread::sleep_for(kIconRetryPause);
        fetched = downloader.download2file(iconUrl, target, nullptr, false);
      }
      // A png becomes the .ico file through writeIconFromPng; when that hook is unset or fails,
      // only a log line follows, and createApkShortCut later finds no icon.
      if (fetched && png && !(writeIconFromPng && writeIconFromPng(target, iconPath))) {
        VLOG(L"the game icon is no usable png picture");
      }
    } else {
      VLOG(L"game name refused as a file name: %ls", gameConfig.shortcutName.c_str());
    }
  }

  const std::wstring ini = dataFolder + contract::kDataIni;
  const std::wstring section = contract::kDataIniSection;
  // Only settings that differ from the defaults are written.
  if (!gameConfig.adSupport) utility::ini::writePrivateProfileStringW(section, L"adshow", L"0", ini);
  if (gameConfig.cleanMode) {
    utility::ini::writePrivateProfileStringW(section, L"cleanmodel", L"1", ini);
  }
  if (!gameConfig.adSupport || gameConfig.cleanMode) {
    // Turning ads off or clean mode on also deletes the kRunValueName value under kRunKey in the
    // current user's registry.
    platform::registry::deleteValue(HKEY_CURRENT_USER, contract::kRunKey, contract::kRunValueName);
  }
  if (!gameConfig.startupTitle.empty()) {
    // The title goes through the narrow call as UTF-8 text, so characters outside the ANSI code
    // page are kept.
    utility::ini::writePrivateProfileStringA(us::wideToAnsi(section), "title",
                                             us::wideToUtf8(gameConfig.startupTitle), ini);
  }
  if (!gameConfig.runApp.empty()) {
    utility::ini::writePrivateProfileStringW(section, L"runapp", gameConfig.runApp, ini);
  }
}

void BXDownloaderModel::createApkShortCut() {
  const GameOffer offer = getGameOffer();
  const GameConfiguration& gameConfig = offer.config;
  const std::wstring& name = gameConfig.shortcutName;
  // A name that is not a plain file name means no shortcut at all.
  if (!isPlainFileName(name)) return;
  const std::wstring installPath = withSeparator(getInstallPath());
  const std::wstring dataFolder = installPath + contract::kDataFolder;
  const std::wstring icon = dataFolder + name + L".ico";
  // The shortcut needs the icon that applyGameConfig wrote; without it, nothing is created or
  // recorded.
  if (!utility::ufile::isExist(icon)) return;

  VLOG(L"start create shortcut");
  // The shortcut starts the emulator in the install folder, passing the package argument with the
  // runapp value.
  helper::disk::createShortcut(name, icon, getInstallPath(), installPath + contract::kEmulatorExe,
                               contract::kArgPackage + gameConfig.runApp);
  // The name is recorded as shortcut in data.ini after the call, whatever its outcome.
  utility::ini::writePrivateProfileStringA(us::wideToAnsi(contract::kDataIniSection), "shortcut",
                                           us::wideToUtf8(name), dataFolder + contract::kDataIni);
}

void BXDownloaderModel::runGame() {
  UI_THREAD_CHECK();
  const std::wstring packageName = getGameOffer().packageName;
  std::wstring arguments;
  // A launch game identifier wins over the package; with neither, the emulator starts with empty
  // arguments. E.g. gameId "42" and package "p" give the downloadgameid argument + "42|" + the
  // package argument + "p".
  if (!gameId.empty()) {
    arguments = contract::kArgDownloadGameId + gameId + L"|" + contract::kArgPackage + packageName;
  } else if (!packageName.empty()) {
    arguments =
        contract::kArgDownloadPackage + packageName + L"|" + contract::kArgPackage + packageName;
  }
  runPlayer(arguments);
}
