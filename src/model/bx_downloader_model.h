// The installer's one model: it holds everything the installation needs
// (launch parameters, the full installer's addresses, the install folder,
// progress, the game configuration) and drives the work on worker threads.
// It reports back only through the notification slots that the main window
// (or, without windows, the headless driver) fills; every notification runs
// on the UI thread as a task posted under the model's owner key, which
// uninit cancels. Members marked "UI" check that they run on the UI thread
// (tasks/thread_check.h).
//
// The members are implemented by responsibility, one source file each:
//   bx_downloader_model.cpp   instance, init, uninit, getters
//   single_instance.cpp       popupExistPwnd
//   install_location.cpp      the install folder
//   player_url_resolution.cpp _threadGetPlayerUrl
//   package_download.cpp      download and verification of the full installer
//   silent_install.cpp        the silent installation
//   process_control.cpp       environment check, ending and starting the emulator
//   game_configuration.cpp    the game configuration and the emulator's customisation
//   language_bundle.cpp       loadLanguage
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tasks/task_owner.h"
#include "tasks/ui_timer.h"
#include "tasks/worker_thread.h"
#include "model/game_configuration.h"
#include "model/game_item.h"
#include "net/http_downloader.h"
#include "utility/usystem.h"

// Workflow states.
enum ModelState : int {
  kStateIdle = 0,
  kStateDownloading = 1,
  kStateInstalling = 2,
  kStateInstalled = 3,
};

// The full installer's addresses and version as the download-resolution
// answer gives them. Written by urlThread and read by the UI thread: the
// model hands them over under a lock, as whole values.
struct PlayerAddress {
  std::wstring url, urlSpare, version, versionShow;
};

class BXDownloaderModel : public utility::CHttpDownloader::IHttpDownloadSink {
 public:
  // The single instance, created on first use; deleteInstance empties it.
  // When a worker thread had to be let go at teardown, the object is kept
  // alive (never freed) because that thread may still use it.
  static BXDownloaderModel* getInstance();
  static void deleteInstance();
  // The instance when there is one (never creates it).
  static BXDownloaderModel* peekInstance();

  // --- start-up and teardown (UI thread) -----------------------------------
  // `commandLine` is the text after the program name (null reads none).
  void init(const wchar_t* commandLine);
  void uninit();
  bool popupExistPwnd();  // true when another copy runs (it was woken)

  // --- notification slots, filled by the main window before the loop runs --
  // Each bears the name of the window's handler that fills it; every one is
  // called on the UI thread.
  struct Notifications {
    std::function<void(int percent, int received, int total)> onDownloadProgress;
    std::function<void()> onDownloadSucceeded;
    std::function<void()> onDownloadFailed;
    std::function<void(bool started)> onInstallFinished;
    std::function<void(const std::wstring& background, const std::wstring& icon,
                       const std::wstring& name)>
        onAppInfo;
    std::function<void(bool running)> onEnvironmentResult;
    std::function<void()> onNetworkUnavailable;
  };
  // UI: takes all seven slots. A set with an empty slot is refused with a log
  // line naming it, and the slots stay as they were (until filled, each slot
  // only logs that no window took it). True when taken.
  bool setNotifications(Notifications slots);

  // --- what the application hands in (a lower layer never calls up) --------
  // Writes a PNG picture as a Windows icon file (the image layer); empty:
  // no conversion.
  std::function<bool(const std::wstring& pngPath, const std::wstring& iconPath)> writeIconFromPng;
  // Stores one text of the language bundle by identifier (the UI's text
  // table); empty: the bundle's texts are dropped.
  std::function<void(const std::wstring& id, const std::wstring& text)> storeLanguageText;

  // --- launch parameters (from the file name; written by init) --------------
  std::wstring openid;
  std::wstring gameId;

  // --- the companion game (game_configuration.cpp) --------------------------
  // The offer as a whole value: the launch parameters' package and game, then
  // what urlThread's configuration adds.
  GameOffer getGameOffer() const;
  void setGameOffer(const GameOffer& offer);

  // --- install location (install_location.cpp) ------------------------------
  // Computed at init and changed only on the UI thread before the
  // installation starts; the worker threads read it after that.
  std::wstring readInstallDir();
  void _calcInstallPath();
  std::wstring getInstallPath() const { return installPath_; }
  std::wstring getPlayerPath() const { return playerPath_; }
  std::wstring getBestPath() const { return bestPath_; }
  bool getBestIsSSD() const { return bestIsSsd_; }
  bool getHasVmData() const { return hasVmData_; }
  void setInstallPath(const std::wstring& path);  // UI
  // UI: after an edition switch, recompute the location; for Vireo5 take the
  // "zud5" address over.
  void recalcInstallPath();

  // --- the full installer's address (player_url_resolution.cpp) -------------
  void _threadGetPlayerUrl();  // body of urlThread
  // Reads a download-resolution answer into the address fields (no transfer;
  // nothing else changes). Exposed for tests.
  void applyPlayerUrlAnswer(const std::string& answer);
  PlayerAddress getPlayerAddress() const;
  void setPlayerAddress(const PlayerAddress& address);
  PlayerAddress getZud5Address() const;
  std::wstring getShowUrl() const;  // the spare address when set, else the address

  // --- download and verification (package_download.cpp) --------------------
  void startDownloadPlayerEx();     // UI: the user starts the installation
  void realDownloadPlayer();        // UI: reuse a verified installer or download
  void _threadDownloadPlayerByIE();  // body of downloadThread
  bool _downloadByUrl(const std::wstring& target);
  bool onDownloadProgress(const char* chunk, std::uint32_t length, std::int64_t received,
                          std::int64_t total) override;
  int getDownloadPercent() const { return downloadPercent_; }

  // --- silent install and process control (silent_install.cpp, process_control.cpp)
  void startInstall();               // UI
  void _threadInstallPlayer();       // body of installThread
  std::wstring installParameters() const;  // "-silence -downloader -openid=... -path=\"...\""
  void runPlayer(const std::wstring& arguments);  // UI
  void _threadCheckMainExe(bool endRunningEmulator);  // body of checkThread
  void startEnvironmentCheck();      // UI: the main window's initialisation
  void restartEnvironmentCheck();    // UI
  void killMainExe();                // UI

  // --- game configuration (game_configuration.cpp) --------------------------
  // On urlThread, when no game came with the launch: fetches the
  // configuration, hands the completed offer over, then fetches a branding
  // picture.
  void _getPackageByOpenID();
  // Reads a configuration reply into `offer`.
  void _initAppInfoForCN(const std::string& reply, GameOffer& offer);
  // On installThread after the full installer: waits (bounded) for a
  // configuration that urlThread is still fetching, then customises the
  // installed emulator.
  void applyGameConfig();
  void createApkShortCut();  // the UI thread or the window's game thread
  void runGame();            // UI

  // --- language bundle (language_bundle.cpp; UI thread) ---------------------
  // Parses a bundle's text and stores each "String" child of its root that
  // has both an "id" and a text. False when the text is not well-formed XML.
  bool loadLanguage(const std::wstring& text);

  // --- workflow state --------------------------------------------------------
  int getState() const { return state_.load(); }
  bool getInstallLaunched() const { return installLaunched_.load(); }

  OwnerKey taskKey() const { return taskOwner_.key(); }

  // True once teardown had to let a worker thread go (it did not end within
  // the "threadStop" limit); the object is then kept alive.
  bool threadLetGo() const { return threadLetGo_; }
  // A thread outside the model (the window's game thread) that was let go
  // at teardown may still use it: the object is then kept alive too. UI.
  void keepAliveForLetGoThread();

  BXDownloaderModel(const BXDownloaderModel&) = delete;
  BXDownloaderModel& operator=(const BXDownloaderModel&) = delete;

 private:
  BXDownloaderModel();
  ~BXDownloaderModel() = default;

  void readFileNameParameters();
  void readCommandLineParameters(const wchar_t* commandLine);

  // Posts a task to the UI thread under taskOwner_: it never runs after
  // uninit, whatever it points to.
  void postToUi(std::function<void()> task);

  // The window's handlers; never empty (see setNotifications).
  Notifications notify;

  // package_download.cpp
  void defaultAddressTick();
  void postProgress(std::int64_t received, std::int64_t total);

  // install location
  std::wstring installPath_;
  std::wstring playerPath_;
  bool hasVmData_ = false;
  std::wstring bestPath_;
  bool bestIsSsd_ = false;

  // addresses
  mutable std::mutex addressMutex_;
  PlayerAddress player_;
  PlayerAddress zud5_;

  // the companion game
  mutable std::mutex offerMutex_;
  GameOffer offer_;
  // Set while urlThread may still add the operator configuration; the
  // customisation waits for it to clear.
  bool offerPending_ = false;
  std::condition_variable offerSettled_;

  // workflow
  std::atomic<int> state_{kStateIdle};
  std::atomic<bool> installLaunched_{false};
  int downloadPercent_ = 0;               // UI thread only
  std::uint32_t lastProgressTick_ = 0;    // downloadThread only
  // Ticks of the default-address timer for the model's life; never reset,
  // so a second wait for the address proceeds at its first tick. UI thread.
  unsigned defaultAddressTicks_ = 0;
  // Environment checks made; a repeated one that finds no network pauses
  // before it answers. checkThread.
  std::atomic<int> environmentChecks_{0};
  utility::usystem::MutexHandle instanceMutex_;
  TaskOwner taskOwner_;
  UiTimer defaultUrlTimer_;

  WorkerThread urlThread_;
  WorkerThread downloadThread_;
  WorkerThread installThread_;
  WorkerThread checkThread_;
  // True once a thread was let go at teardown: the object must stay alive.
  bool threadLetGo_ = false;

  utility::CHttpDownloader urlDownloader_;
  utility::CHttpDownloader primaryDownloader_;
  utility::CHttpDownloader spareDownloader_;
  // The customisation's pictures and icon (installThread); uninit cancels it.
  utility::CHttpDownloader customisationDownloader_;

  // --- bx_downloader_model.cpp ---------------------------------------------
  // Stops a worker thread within the "threadStop" limit; one that does not
  // end in time is let go and threadLetGo_ is set.
  void stopWithinLimit(WorkerThread& thread);

  // --- player_url_resolution.cpp -------------------------------------------
  // The answer text: the local override file, else the second stack, else
  // libcurl; empty when all fail.
  std::string fetchPlayerUrlAnswer();
  // Interrupts the resolution's transfers and stops urlThread (UI thread).
  void stopUrlThread();

  // --- game_configuration.cpp ----------------------------------------------
  // Hands a completed offer over and ends the customisation's wait for it.
  void publishGameOffer(const GameOffer& offer);
  void settleGameOffer();
  // The offer once urlThread has settled it, or after the "gameOfferWait"
  // limit, or when installThread is asked to stop.
  GameOffer awaitGameOffer();

  // --- package_download.cpp ------------------------------------------------
  // The libcurl fall-back of downloadThread; posts the outcome.
  void downloadByCurl(const std::wstring& target, const std::wstring& url);
  // A finished download (`download`, a temporary file) takes the installer's
  // name `target` only when its signature holds; one that fails is moved
  // aside and reported. True when it was put in place; otherwise the failure
  // is posted.
  bool placeVerifiedDownload(const std::wstring& download, const std::wstring& target);
  void postDownloadOutcome(bool succeeded);
  bool downloadStopping() const;
  // Set at teardown: ends the download's transfers (never cleared).
  std::atomic<bool> downloadCancel_{false};
};
