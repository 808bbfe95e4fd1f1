#include "app/startup.h"

#include <string>

#include "app/bx_downloader_impl.h"
#include "tasks/ui_dispatcher.h"
#include "config/installer_contract.h"
#include "model/bx_downloader_model.h"
#include "net/zk_curl_downloader.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/timeouts.h"
#include "report/zk_reporter.h"
#include "ui/bx_downloader_main_frame.h"
#include "ui/bx_image_control.h"
#include "ui/duilib_init.h"
#include "ui/image/icon_file.h"
#include "ui/language_text.h"
#include "ui/toolkit/control_factory.h"
#include "ui/toolkit/gtk_ui_startup.h"
#include "utility/log.h"
#include "utility/ufile.h"

namespace {

// The exit code of a run that cannot show its window.
constexpr int kNoDisplayExitCode = 3;

// Roaming application data + "\downloader\downloader.log"; the folder is
// created when missing (a failure leaves the log empty, start-up goes on).
std::wstring prepareLogFile() {
  std::wstring folder = utility::ufile::getAppDataDir() + contract::kLogFolder;
  if (!utility::ufile::isExist(folder)) utility::ufile::makeDir(folder);
  return folder + contract::kLogFile;
}

// Stops the reporter (it uploads what is still queued) and the model, with
// their time limits, and deletes the model (the main window's end may have
// done so already).
void teardown() {
  ZKReporter::getInstance()->stop();
  if (BXDownloaderModel* model = BXDownloaderModel::peekInstance()) {
    model->uninit();
    BXDownloaderModel::deleteInstance();
  }
}

// The controller lives here for the whole message loop. A main window still
// there when the loop ends (the exit box, the emulator's start end the loop
// without closing it) is destroyed before the process's own teardown, so
// that its teardown (the game page's thread and transfers, the model) runs
// while everything it stops still exists.
void runController() {
  BXDownloaderImpl controller;
  if (!controller.entrance()) return;
  platform::uiLoop().run();
  if (BXDownloaderMainFrame* frame = controller.mainFrame()) frame->destroyWindow();
}

}  // namespace

int wWinMain(const wchar_t* commandLine) {
  // COM has no counterpart here; libcurl's global set-up takes Winsock's place.
  ZKCurlDownloader::globalInit();
  std::wstring logFile = prepareLogFile();
  common::setLogHandler(common::writeLogLine);
  common::initLog(logFile);
  VLOG(L"\r\n\r\n start run");
  // The GTK loop must be the UI loop before anything uses one (the
  // dispatcher's message window is the first). A run that cannot show its
  // window says so (standard error and the log) and fails.
  if (!DuiLib::startGtkUi()) {
    VLOG(L"no display: the installer's window cannot be shown");
    common::flushLog();
    return kNoDisplayExitCode;
  }
  UiDispatcher::create();

  BXDownloaderModel* model = BXDownloaderModel::getInstance();
  model->writeIconFromPng = image::writeIconFromPngFile;
  model->storeLanguageText = setLanguageText;
  model->init(commandLine);
  VLOG(L"downloader start. version is : %ls "
       L"*******************************************************",
       contract::kVersion);

  duilibInit2();
  VLOG(L"duilibInit2 end");
  DuiLib::CControlFactory::registerFactory(createInstallerControl);

  runController();

  teardown();
  common::flushLog();
  platform::sleepMs(platform::waitMs(platform::Timeout::exitPause));
  return 0;
}
