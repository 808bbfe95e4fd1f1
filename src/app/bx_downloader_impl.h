// The controller: keeps a single copy of the installer running, creates,
// shows and raises the main window, refuses unsupported Windows versions with
// a notice, opens the IPC endpoint through which a second copy and the full
// installer talk to this process, and handles their messages. Lives on the
// UI thread for the whole message loop.
#pragma once

#include "platform/win_constants.h"
#include "utility/window_ipc.h"

class BXDownloaderMainFrame;

class BXDownloaderImpl : public utility::IWindowIPCHandle {
 public:
  BXDownloaderImpl() = default;
  ~BXDownloaderImpl() = default;
  BXDownloaderImpl(const BXDownloaderImpl&) = delete;
  BXDownloaderImpl& operator=(const BXDownloaderImpl&) = delete;

  // True when the message loop shall run; false when another copy runs (it
  // has been asked to show itself).
  bool entrance();
  // Creates the main window on first use, shows and raises it, and applies
  // the Windows-version gate (on every call).
  void showMainFrame();
  int onHandleWindowIPC(unsigned int message, WPARAM wParam, LPARAM lParam) override;

  // Actions of the notices' buttons.
  void quitForOldWindows();
  void quitFor32BitWindows();

  // The main window while it exists (it deletes itself when destroyed).
  BXDownloaderMainFrame* mainFrame() const;

 private:
  bool createMainFrame();
  void applyVersionGate(BXDownloaderMainFrame& frame);
  void onInstallError(int code);
  void closeMainFrame();

  HWND mainWindow_ = 0;
  bool mainFrameCreated_ = false;
  utility::WindowIPC ipc_;
};
