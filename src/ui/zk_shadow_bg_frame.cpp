/*
 * Sizes and places the shadow window around another window: placeAround gives its rectangle from
 * the framed one, fitContent then fits "contentLayout" inside it, and onFinalMessage ends its
 * life.
 */
#include "ui/zk_shadow_bg_frame.h"

#include "tasks/thread_check.h"
#include "utility/log.h"

ZKShadowBgFrame::ZKShadowBgFrame(std::function<void()> onClosed) : onClosed_(std::move(onClosed)) {}

RECT ZKShadowBgFrame::placeAround(const RECT& framed) {
  // Example: framed {100,100,500,400} gives {51,59,549,459}, 98 wider and 100 taller than the
  // framed window.
  const LONG left = framed.left - kLeftOfFramed, top = framed.top - kAboveFramed;
  return RECT{left, top, left + DuiLib::rectWidth(framed) + kWiderThanFramed,
              top + DuiLib::rectHeight(framed) + kTallerThanFramed};
}

void ZKShadowBgFrame::fitContent() {
  UI_THREAD_CHECK();
  const RECT rc = getWindowRect();
  if (DuiLib::CControlUI* content = findControl(L"contentLayout")) {
    content->setFixedWidth(DuiLib::rectWidth(rc) - kContentMargin);
    content->setFixedHeight(DuiLib::rectHeight(rc) - kContentMargin);
  }
}

LRESULT ZKShadowBgFrame::onSize(UINT, WPARAM, LPARAM lParam, bool&) {
  VLOG_AS("ZKShadowBgFrame::OnSize", L"OnSize, w = %d, h = %d", DuiLib::loWord(lParam), DuiLib::hiWord(lParam));
  return 0;
}

void ZKShadowBgFrame::onFinalMessage(HWND) {
  // Moved out first, because the member dies with delete this; the callback then runs without
  // touching the object.
  std::function<void()> onClosed = std::move(onClosed_);
  delete this;
  if (onClosed) onClosed();
}
