/*
 * A repeating timer drives the loading window: initWindow starts it, each tick shows the next
 * picture and checks the closing rules, and onFinalMessage deletes the window before the callback
 * runs.
 */
#include "ui/zk_to32_player_frame.h"

#include <string>

#include "tasks/thread_check.h"

ZKTo32PlayerFrame::ZKTo32PlayerFrame(std::function<bool()> addressKnown, std::function<void()> onClosed)
    : addressKnown_(std::move(addressKnown)), onClosed_(std::move(onClosed)) {}

void ZKTo32PlayerFrame::initWindow() {
  animation_.start(kFrameMs, new FunctionRunable([this] { tick(); }));
  frame_ = 0;
  tick();
}

void ZKTo32PlayerFrame::tick() {
  UI_THREAD_CHECK();
  frame_ = frame_ >= kFrames ? 1 : frame_ + 1;
  setControlAttribute(L"msgiconimage", L"bkimage", L"loading\\" + std::to_wstring(frame_) + L".png");
  elapsed_ += static_cast<int>(kFrameMs);
  const bool addressKnown = addressKnown_ && addressKnown_();
  // Elapsed time is ticks times 60, counting the immediate first tick, so 34 ticks (2040 ms) come
  // before any early close and 134 ticks (8040 ms) at most.
  if ((elapsed_ > kMinimumMs && addressKnown) || elapsed_ >= kLatestMs) {
    animation_.kill();
    close(IDOK);
  }
}

LRESULT ZKTo32PlayerFrame::onDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  animation_.kill();
  return WindowImplBase::onDestroy(message, wParam, lParam, handled);
}

void ZKTo32PlayerFrame::onFinalMessage(HWND) {
  std::function<void()> onClosed = std::move(onClosed_);
  delete this;
  if (onClosed) onClosed();
}
