// The installer's main window: the set-up page (agreement, install folder,
// install button), the download and install progress, the game page and the
// finish page. It turns the user's actions into calls on the model and the
// model's notifications into pages and progress texts, and opens the
// dialogs. The controller creates, shows and raises it; it deletes itself
// when it is destroyed, and its end ends the message loop.
//
// The members are implemented by responsibility, one source file each:
//   bx_downloader_main_frame.cpp           window hooks, notify table, close request,
//                                          links, dialogs, shadow, destroy
//   bx_downloader_main_frame_setup.cpp     the set-up page and the install folder
//   bx_downloader_main_frame_progress.cpp  the model's notifications: progress,
//                                          completion, environment, branding
//   bx_downloader_main_frame_game.cpp      the game page: its thread, its
//                                          progress and its install stage
//
// UI thread only, but for the game thread's body and the game package's
// progress sink.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/http_downloader.h"
#include "tasks/task_owner.h"
#include "tasks/ui_timer.h"
#include "tasks/worker_thread.h"
#include "ui/toolkit/folder_chooser.h"
#include "ui/toolkit/window_impl_base.h"

class BXDownloaderModel;
class DownloaderBox;
class DownloaderErrorBox;
class ZKShadowBgFrame;
class ZKTo32PlayerFrame;
namespace path_rules {
struct PathChange;
struct ChoiceBox;
}  // namespace path_rules

class BXDownloaderMainFrame : public DuiLib::WindowImplBase, public utility::CHttpDownloader::IHttpDownloadSink {
 public:
  static constexpr const wchar_t* kClassName = L"updateMainframe";
  static constexpr const wchar_t* kCaption = L"拓岚模拟器";
  // The window timer of the game page's install stage.
  static constexpr platform::TimerId kGameTimerId = 800;
  // Window heights without and with the custom-install panel.
  static constexpr int kHeight = 400;
  static constexpr int kExpandedHeight = 444;
  // Pages of "maintab".
  enum Page { kSetupPage = 0, kProgressPage = 1, kGamePage = 2, kFinishPage = 3 };

  BXDownloaderMainFrame();
  ~BXDownloaderMainFrame() override;

  // --- used by the controller and the dialogs -------------------------------
  void selectPage(int index);
  void updateInstallPage();
  void updateCustomPanel();
  void showExitBox(int state);
  void showErrorBox();
  void showTo32PlayerFrame();
  void createShadow();
  void moveShadow();
  // Hides this window and its shadow.
  void hideWithShadow();
  void onEditionSwitched();
  // The full installer reported an error: the end of the installation that
  // follows changes nothing.
  void markInstallError();

  // --- the install folder (bx_downloader_main_frame_setup.cpp) --------------
  void applyInstallPath(const std::wstring& path);
  void changePathClac(bool skipAdvice, const std::wstring& chosenPath);
  void onChangePathClicked();
  void browseInstallPath();
  // The check when the user starts the installation; shows its refusal.
  bool canStartInstall();
  // What the install button does.
  void startInstallation();

  // --- the model's notifications (bx_downloader_main_frame_progress.cpp) ----
  void onDownloadProgress(int percent, int received, int total);
  void showDownloadProgress(int percent, int received, int total);
  void onDownloadSucceeded();
  void stepInstallProgress();
  void onDownloadFailed();
  void onInstallFinished(bool success);
  void onEnvironmentResult(bool running);
  void closeRunningEmulator();
  void onNetworkUnavailable();
  void onAppInfo(const std::wstring& background, const std::wstring& icon, const std::wstring& name);

  // --- the game page (bx_downloader_main_frame_game.cpp) --------------------
  // Body of the game thread: downloads every game package, sets the
  // emulator's resolution, installs the packages through the emulator's
  // console, makes the game's shortcut and has the UI thread start the
  // emulator on the last game.
  void _threadDownloadApk();
  // IHttpDownloadSink (the game thread): the game package's progress, at
  // most one update a second and always the last one. Ends the transfer only
  // when the thread is asked to stop.
  bool onDownloadProgress(const char* chunk, std::uint32_t length, std::int64_t received,
                          std::int64_t total) override;
  // Timer 800, every 500 ms during the install stage: 1%, 3%, 4% ... 98%.
  void stepGameInstallStage();

  // --- state ----------------------------------------------------------------
  bool finished() const { return finished_; }
  bool installError() const { return installError_; }
  ZKShadowBgFrame* shadowFrame() const { return shadowFrame_; }
  DownloaderErrorBox* errorBox() const { return errorBox_; }
  DownloaderBox* exitBox() const { return exitBox_; }
  ZKTo32PlayerFrame* to32Frame() const { return to32Frame_; }
  const std::wstring& gameName() const { return gameName_; }
  int gameIndex() const { return gameIndex_; }

 protected:
  std::wstring getSkinFile() const override;
  std::wstring getWindowClassName() const override { return kClassName; }
  UINT getClassStyle() const override;
  void initWindow() override;
  LRESULT onSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  LRESULT onMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  LRESULT onSetFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  LRESULT onTimer(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  LRESULT onDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void onFinalMessage(HWND hwnd) override;

 private:
  BXDownloaderModel& model() const;
  void registerFonts();
  void giveModelItsHandlers();
  void updateTitle();
  void showHomePageHost();

  // notify table
  void onCloseClicked();
  void onStartEmulatorClicked();
  void openLink(const std::wstring& address);
  // Hides the shadow and this window and ends the message loop.
  void hideAndQuit();

  // bx_downloader_main_frame_setup.cpp
  void adjustWindowHeight();
  void onPathEditLeft();
  void showPathChange(const path_rules::PathChange& change);
  void showChoiceBox(const path_rules::ChoiceBox& box);
  void onFolderChosen(const std::wstring& folder);

  // bx_downloader_main_frame_progress.cpp
  void startGamePage(const std::wstring& gameName);
  // The set-up page once the emulator is out of the way: the agreement and
  // the install button instead of the waiting label.
  void showReadyToInstall();

  // bx_downloader_main_frame_game.cpp
  // Posts a task of the game page to the UI thread (under gameTasks_).
  void postGameTask(std::function<void()> task);
  // The game thread's download of one package into `temporary`: the second
  // stack twice, then libcurl. True when one of them got the whole file.
  bool downloadGamePackage(const std::wstring& url, const std::wstring& temporary);
  // A finished download becomes the package when it is large enough.
  void placeGamePackage(const std::wstring& temporary, const std::wstring& package, bool downloaded);
  // Runs the emulator's console with a command, hidden, waiting up to the
  // console's limit (or until the thread is asked to stop).
  void runConsole(const std::wstring& consolePath, const std::wstring& command);
  // UI-thread tasks of the game thread.
  void showGameProgress(std::int64_t received, std::int64_t total, int count);
  void startGameInstallStage();
  void launchGame(const std::wstring& packageName);
  // Teardown's part for the game page: its timer, its tasks, its thread and
  // downloader. False when the thread had to be let go.
  bool stopGameDelivery();

  UiTimer progressTimer_;
  UiTimer titleTimer_;
  int installPercent_ = 0;
  bool customExpanded_ = false;
  ZKShadowBgFrame* shadowFrame_ = nullptr;
  bool finished_ = false;
  bool installError_ = false;
  DownloaderErrorBox* errorBox_ = nullptr;
  ZKTo32PlayerFrame* to32Frame_ = nullptr;
  DownloaderBox* exitBox_ = nullptr;
  std::unique_ptr<DuiLib::IFolderChooser> folderChooser_;

  // The game page: its thread, its tasks' key, its downloader and the name
  // of the game it shows.
  WorkerThread gameThread_;
  TaskOwner gameTasks_;
  utility::CHttpDownloader gameDownloader_;
  bool gameTimerSet_ = false;
  std::wstring gameName_;
  // The model the game thread works for, taken when the page opens (the
  // thread never looks the instance up: teardown empties it).
  BXDownloaderModel* gameModel_ = nullptr;
  int gameIndex_ = 0;                    // UI thread: 1-based number of the game downloading
  std::uint32_t gameProgressTick_ = 0;   // game thread: tick of the last progress posted
  int gameCount_ = 0;                    // game thread: the number of games it delivers
  int installStagePercent_ = 0;          // UI thread; never reset
  // Set when teardown had to let the game thread go: the window is then
  // never freed, the thread may still use it.
  bool gameThreadLetGo_ = false;
};
