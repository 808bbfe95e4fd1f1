/*
 * Keeps one process-wide host factory and makes each window's host from it, falling back to
 * offscreen hosts while none is installed; also bounds a window rectangle by size limits.
 */
#include "ui/toolkit/window_host.h"

#include <algorithm>

#include "ui/toolkit/offscreen_window_host.h"

namespace DuiLib {
namespace {

WindowHostFactory& factory() {
  static WindowHostFactory f;
  return f;
}

}  // namespace

void setWindowHostFactory(WindowHostFactory f) { factory() = std::move(f); }

RECT boundedWindowRect(const RECT& rc, SIZE minSize, SIZE maxSize) {
  // The minimum is applied before the maximum, so the maximum wins on a conflict: minSize.cx 500
  // and maxSize.cx 400 give a width of 400.
  LONG w = std::max<LONG>({1, rectWidth(rc), minSize.cx});
  LONG h = std::max<LONG>({1, rectHeight(rc), minSize.cy});
  if (maxSize.cx > 0) w = std::min(w, maxSize.cx);
  if (maxSize.cy > 0) h = std::min(h, maxSize.cy);
  return RECT{rc.left, rc.top, rc.left + w, rc.top + h};
}

std::unique_ptr<IWindowHost> createWindowHost() {
  if (factory()) return factory()();
  return std::make_unique<OffscreenWindowHost>();
}

}  // namespace DuiLib
