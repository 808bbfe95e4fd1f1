// Thread affinity, checked where a member runs rather than stated in a
// comment. A member that belongs to the UI thread (the thread that created
// the UiDispatcher) says so in its first line:
//
//   void BXDownloaderMainFrame::updateInstallPage() {
//     UI_THREAD_CHECK();
//
// A call from another thread is a programming error; it is logged once per
// place and the call goes on. Only for members that run once the dispatcher
// exists (windows and their handlers).
#pragma once

#include <atomic>

#include "tasks/ui_dispatcher.h"
#include "utility/log.h"

#define UI_THREAD_CHECK()                                                          \
  do {                                                                             \
    if (!UiDispatcher::isUiThread()) {                                             \
      static std::atomic<bool> vireo_off_ui_thread_reported_{false};               \
      if (!vireo_off_ui_thread_reported_.exchange(true)) {                         \
        VLOG(L"called outside the UI thread");                                     \
      }                                                                            \
    }                                                                              \
  } while (0)
