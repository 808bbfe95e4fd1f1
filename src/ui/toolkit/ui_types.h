// Small types every part of the toolkit speaks in: rectangles, colours,
// events given to controls, notifications given to windows, text styles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/win_constants.h"

namespace DuiLib {

class CControlUI;

// A colour as 0xAARRGGBB; 0 means "not set" where a colour is optional.
using UiColor = std::uint32_t;

inline LONG rectWidth(const RECT& r) { return r.right - r.left; }
inline LONG rectHeight(const RECT& r) { return r.bottom - r.top; }
inline bool rectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool rectContains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline RECT intersectRect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (rectEmpty(r)) return RECT{};
  return r;
}

// Events the paint manager gives a control (CControlUI::doEvent).
enum class UiEvent {
  MouseMove,
  MouseEnter,
  MouseLeave,
  ButtonDown,
  ButtonUp,
  DoubleClick,
  SetFocus,
  KillFocus,
  KeyDown,
  Char,
};

struct TEventUI {
  UiEvent type = UiEvent::MouseMove;
  CControlUI* sender = nullptr;
  POINT ptMouse{};
  wchar_t key = 0;       // Char: the character; KeyDown: the virtual key
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// A notification a control sends to its window: "click", "selectchanged",
// "setfocus", "killfocus", "tabselect" (wParam new index, lParam old), "textchanged",
// "windowinit" (after the layout is built), "timer".
struct TNotifyUI {
  std::wstring type;
  CControlUI* sender = nullptr;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Text placement flags (CRenderEngine::drawText, CLabelUI).
enum TextStyle : unsigned {
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0001,
  DT_RIGHT = 0x0002,
  DT_TOP = 0x0000,
  DT_VCENTER = 0x0004,
  DT_BOTTOM = 0x0008,
  DT_WORDBREAK = 0x0010,
  DT_SINGLELINE = 0x0020,
  DT_END_ELLIPSIS = 0x8000,
};

enum class CursorKind { Arrow, Hand, IBeam, SizeWE, SizeNS, SizeNWSE, SizeNESW };

// An edge or corner of a window by which it is resized.
enum class ResizeEdge { None, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

}  // namespace DuiLib
