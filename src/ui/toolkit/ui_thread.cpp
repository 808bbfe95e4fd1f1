/*
 * Answers whether the caller runs on the UI loop's thread, logging the named place when it does
 * not.
 */
#include "ui/toolkit/ui_thread.h"

#include "platform/event_loop.h"
#include "utility/log.h"

namespace DuiLib {

bool checkUiThread(const char* where) {
  if (platform::uiLoop().isLoopThread()) return true;
  VLOG(L"%hs called outside the UI thread", where);
  return false;
}

}  // namespace DuiLib
