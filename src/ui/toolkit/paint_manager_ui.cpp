/*
 * Owns the control tree of one window and keeps the window's layout attributes, fonts, focus,
 * hover and capture. It turns host mouse and key input into control events and relays control
 * notifications to the registered listeners. Layout is deferred: changes mark the tree dirty and
 * post one layout message, and paint and input force a pending layout first. Controls report when
 * they are added, hidden or gone, so the manager drops timers and pointers that refer to them.
 * Control timers are multiplexed onto the window's own timers under keys above kControlTimerBase.
 */
#include "ui/toolkit/paint_manager_ui.h"

#include <algorithm>

#include "platform/event_loop.h"
#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/edit_ui.h"
#include "ui/toolkit/option_ui.h"
#include "ui/toolkit/palette.h"
#include "ui/toolkit/render_engine.h"
#include "ui/toolkit/ui_thread.h"
#include "ui/toolkit/window_wnd.h"

namespace DuiLib {
namespace {
constexpr int kLargestWindowSide = 16384;
// Every window size attribute is clamped into 0..16384, so -5 becomes 0 and 20000 becomes 16384.
int windowSide(int v) { return std::clamp(v, 0, kLargestWindowSide); }
}  // namespace

CPaintManagerUI::CPaintManagerUI() : defaultFont_(L"微软雅黑", 12, false, false, false) {}

CPaintManagerUI::~CPaintManagerUI() {
  // Set before the tree is deleted so that needUpdate and sendNotify, which controls may trigger
  // while being destroyed, do nothing.
  destroying_ = true;
  delete root_;
}

void CPaintManagerUI::init(CWindowWnd* window) {
  checkUiThread("CPaintManagerUI::init");
  window_ = window;
}

IWindowHost* CPaintManagerUI::getHost() const { return window_ ? window_->getHost() : nullptr; }

bool CPaintManagerUI::attachDialog(CControlUI* root) {
  if (!root) return false;
  CControlUI* old = root_;
  // The old tree is deleted only after root_ and the focus, hover and capture pointers are
  // cleared, so nothing reached during its destruction sees the dying tree as current. A null root
  // is refused and the old tree stays.
  root_ = nullptr;
  focus_ = hot_ = capture_ = nullptr;
  delete old;
  root_ = root;
  root_->setManager(this, nullptr);
  needUpdate();
  return true;
}

CControlUI* CPaintManagerUI::findControl(const std::wstring& name) const {
  return root_ && !name.empty() ? root_->findControl(name) : nullptr;
}

CControlUI* CPaintManagerUI::findControl(POINT pt) const { return root_ ? root_->findControlAt(pt) : nullptr; }

bool CPaintManagerUI::setWindowAttribute(const std::wstring& name, const std::wstring& value) {
  SIZE sz;
  RECT rc;
  UiColor color;
  int n;
  if (name == L"size" && parseSize(value, sz)) setInitSize(sz.cx, sz.cy);
  else if (name == L"mininfo" && parseSize(value, sz)) setMinInfo(sz.cx, sz.cy);
  else if (name == L"maxinfo" && parseSize(value, sz)) maxInfo_ = SIZE{windowSide(sz.cx), windowSide(sz.cy)};
  else if (name == L"caption" && parseRect(value, rc)) caption_ = rc;
  else if (name == L"roundcorner" && parseSize(value, sz)) setRoundCorner(sz.cx, sz.cy);
  else if (name == L"sizebox" && parseRect(value, rc)) sizeBox_ = rc;
  else if (name == L"layered") layered_ = parseBool(value);
  else if (name == L"bkcolor" && parseColor(value, color)) bkColor_ = color;
  else if (name == L"bkcolorIndex" && parseInt(value, n)) return Palette::color(n, bkColor_);
  else if (name == L"bkimage") bkImage_ = value;
  else return false;
  return true;
}

void CPaintManagerUI::setInitSize(int cx, int cy) { initSize_ = SIZE{windowSide(cx), windowSide(cy)}; }

void CPaintManagerUI::setMinInfo(int cx, int cy) {
  minInfo_ = SIZE{windowSide(cx), windowSide(cy)};
  if (IWindowHost* host = getHost()) host->setMinMaxSize(minInfo_, maxInfo_);
}

void CPaintManagerUI::setRoundCorner(int cx, int cy) {
  roundCorner_ = SIZE{windowSide(cx), windowSide(cy)};
  if (IWindowHost* host = getHost()) host->setRoundCorner(roundCorner_);
}

SIZE CPaintManagerUI::getClientSize() const {
  if (IWindowHost* host = getHost()) {
    RECT rc = host->getRect();
    return SIZE{rectWidth(rc), rectHeight(rc)};
  }
  return initSize_;
}

void CPaintManagerUI::addFont(int id, const std::wstring& family, int size, bool bold, bool underline, bool italic) {
  fonts_[id] = TFontInfo(family, size, bold, underline, italic);
  needUpdate();
}

void CPaintManagerUI::setDefaultFont(const std::wstring& family, int size, bool bold, bool underline, bool italic) {
  defaultFont_ = TFontInfo(family, size, bold, underline, italic);
  needUpdate();
}

const TFontInfo* CPaintManagerUI::getFont(int id) const {
  auto it = fonts_.find(id);
  // For a known id the answer points into the map, and std::map nodes do not move, so it stays
  // valid when other fonts are added.
  return it == fonts_.end() ? &defaultFont_ : &it->second;
}

SIZE CPaintManagerUI::measureText(const std::wstring& text, int font, bool markup) {
  return CRenderEngine::measureText(this, text, font, DT_SINGLELINE, markup);
}

void CPaintManagerUI::setFocus(CControlUI* control) {
  if (control == focus_) return;
  // Hidden or disabled controls cannot take focus, while null clears it.
  if (control && (!control->isVisible() || !control->isEnabled())) return;
  CControlUI* old = focus_;
  focus_ = control;
  if (old) deliver(old, UiEvent::KillFocus, POINT{});
  // The KillFocus handler may itself move the focus, so SetFocus goes out only if this control
  // still holds it.
  if (focus_ && focus_ == control) deliver(control, UiEvent::SetFocus, POINT{});
}

void CPaintManagerUI::addNotifier(INotifyUI* notifier) {
  if (std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) notifiers_.push_back(notifier);
}

void CPaintManagerUI::removeNotifier(INotifyUI* notifier) { std::erase(notifiers_, notifier); }

void CPaintManagerUI::sendNotify(CControlUI* sender, const std::wstring& type, WPARAM wParam, LPARAM lParam) {
  if (destroying_) return;
  TNotifyUI msg{type, sender, wParam, lParam};
  // Listeners are called from a copy, and each one is checked again against the live list. A
  // listener removed during an earlier notify is therefore skipped, and one added during the loop
  // waits for the next notification.
  std::vector<INotifyUI*> listeners = notifiers_;
  for (INotifyUI* n : listeners) {
    if (std::find(notifiers_.begin(), notifiers_.end(), n) != notifiers_.end()) n->notify(msg);
  }
}

void CPaintManagerUI::addMessageFilter(IMessageFilterUI* filter) { filters_.push_back(filter); }
void CPaintManagerUI::removeMessageFilter(IMessageFilterUI* filter) { std::erase(filters_, filter); }

bool CPaintManagerUI::filterMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The first filter that sets handled wins, and the later ones are not asked. The copy lets a
  // filter remove itself while being called.
  std::vector<IMessageFilterUI*> filters = filters_;
  for (IMessageFilterUI* f : filters) {
    bool handled = false;
    LRESULT r = f->messageHandler(message, wParam, lParam, handled);
    if (handled) {
      result = r;
      return true;
    }
  }
  return false;
}

bool CPaintManagerUI::setTimer(CControlUI* control, UINT id, UINT intervalMs) {
  if (!control || !window_ || !window_->getHWND()) return false;
  // An id already in use by this control is killed first, so setting it again restarts the timer.
  killTimer(control, id);
  // Keys start at kControlTimerBase + 1 and only grow. A key is recorded only when the event loop
  // accepted the timer.
  const platform::TimerId key = ++lastTimer_;
  if (!platform::uiLoop().setTimer(window_->getHWND(), key, intervalMs)) return false;
  timers_[key] = ControlTimer{control, id};
  return true;
}

bool CPaintManagerUI::killTimer(CControlUI* control, UINT id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.control != control || it->second.id != id) continue;
    if (window_ && window_->getHWND()) platform::uiLoop().killTimer(window_->getHWND(), it->first);
    timers_.erase(it);
    return true;
  }
  return false;
}

bool CPaintManagerUI::handleTimer(platform::TimerId id) {
  auto it = timers_.find(id);
  // Example: after killTimer erases key kControlTimerBase + 3, a pending tick with that id still
  // reports true and is swallowed, while a window timer with id 5 reports false.
  if (it == timers_.end()) return id > kControlTimerBase;  // a control timer that was killed meanwhile
  // The entry is copied because a listener of "timer" may kill it and erase the map node.
  const ControlTimer timer = it->second;
  sendNotify(timer.control, L"timer", timer.id, 0);
  return true;
}

void CPaintManagerUI::needUpdate() {
  if (destroying_) return;
  needLayout_ = true;
  invalidate();
  // At most one layout message is pending, because updateLayout clears layoutPosted_. If posting
  // fails, the flag stays false and the next call tries again.
  if (!layoutPosted_ && window_ && window_->getHWND()) {
    layoutPosted_ = platform::uiLoop().postMessage(window_->getHWND(), kLayoutMessage, 0, 0);
  }
}

void CPaintManagerUI::invalidate(const RECT& rc) {
  if (IWindowHost* host = getHost()) host->invalidate(rc);
}

void CPaintManagerUI::invalidate() {
  SIZE size = getClientSize();
  invalidate(RECT{0, 0, size.cx, size.cy});
}

void CPaintManagerUI::updateLayout(bool force) {
  // Cleared before the early return so that a later change can post again even when there is
  // nothing to lay out now.
  layoutPosted_ = false;
  if (!root_ || (!needLayout_ && !force)) return;
  needLayout_ = false;
  SIZE size = getClientSize();
  root_->setPos(RECT{0, 0, size.cx, size.cy});
  // Native boxes follow their controls (a parent may have been hidden).
  std::vector<CEditUI*> natives = nativeControls_;
  for (CEditUI* edit : natives) edit->updateNative();
}

void CPaintManagerUI::paint(cairo_t* cr, const RECT& dirty) {
  checkUiThread("CPaintManagerUI::paint");
  // Any pending layout is applied first so that painting uses current positions. The background
  // color (0 means none) comes first, then the image, then the tree.
  updateLayout();
  SIZE size = getClientSize();
  RECT client{0, 0, size.cx, size.cy};
  if (bkColor_) CRenderEngine::fillRect(cr, client, bkColor_);
  if (!bkImage_.empty()) CRenderEngine::drawImage(cr, client, bkImage_);
  if (root_ && root_->isOwnVisible()) root_->doPaint(cr, dirty);
}

bool CPaintManagerUI::inCaption(POINT pt) const {
  SIZE size = getClientSize();
  // caption_.right is an inset from the right edge while caption_.bottom is an absolute height.
  // Example: caption {0,0,0,30} on an 800 px wide client gives the area {0,0,800,30}.
  RECT area{caption_.left, caption_.top, size.cx - caption_.right, caption_.bottom};
  return !rectEmpty(area) && rectContains(area, pt);
}

ResizeEdge CPaintManagerUI::sizeEdgeAt(POINT pt) const {
  const SIZE size = getClientSize();
  // A window whose smallest and largest sizes agree cannot be resized.
  if (maxInfo_.cx > 0 && maxInfo_.cx == minInfo_.cx && maxInfo_.cy == minInfo_.cy) return ResizeEdge::None;
  const bool left = pt.x < sizeBox_.left, right = pt.x >= size.cx - sizeBox_.right;
  const bool top = pt.y < sizeBox_.top, bottom = pt.y >= size.cy - sizeBox_.bottom;
  // Corners are tested before the single edges. Example: with sizebox {4,4,4,4} on 800 x 600, the
  // point (2,2) is TopLeft and (799,300) is Right, because 799 >= 796.
  if (top && left) return ResizeEdge::TopLeft;
  if (top && right) return ResizeEdge::TopRight;
  if (bottom && left) return ResizeEdge::BottomLeft;
  if (bottom && right) return ResizeEdge::BottomRight;
  if (left) return ResizeEdge::Left;
  if (right) return ResizeEdge::Right;
  if (top) return ResizeEdge::Top;
  if (bottom) return ResizeEdge::Bottom;
  return ResizeEdge::None;
}

void CPaintManagerUI::deliver(CControlUI* control, UiEvent type, POINT pt, wchar_t key) {
  TEventUI event;
  event.type = type;
  event.sender = control;
  event.ptMouse = pt;
  event.key = key;
  control->doEvent(event);
}

void CPaintManagerUI::setHot(CControlUI* control, POINT pt) {
  if (control == hot_) return;
  CControlUI* old = hot_;
  hot_ = control;
  if (old) deliver(old, UiEvent::MouseLeave, pt);
  // As in setFocus, the MouseLeave handler may change the hover, so MouseEnter is delivered only
  // if this control is still the hot one.
  if (hot_ && hot_ == control) deliver(control, UiEvent::MouseEnter, pt);
}

void CPaintManagerUI::handleMouse(IWindowHostEvents::Mouse action, POINT pt) {
  checkUiThread("CPaintManagerUI::handleMouse");
  updateLayout();
  using Mouse = IWindowHostEvents::Mouse;
  CControlUI* target = findControl(pt);
  // A disabled control is treated like empty space, so it gets no events, no hover and no focus.
  if (target && !target->isEnabled()) target = nullptr;
  switch (action) {
    case Mouse::Move: {
      // While a control holds the capture, only that control can be hot, and only while the
      // pointer is over it. The resize cursors are not shown during a capture.
      setHot(capture_ ? (target == capture_ ? capture_ : nullptr) : target, pt);
      if (IWindowHost* host = getHost()) {
        CursorKind cursor = target ? target->getCursor() : CursorKind::Arrow;
        switch (capture_ ? ResizeEdge::None : sizeEdgeAt(pt)) {
          case ResizeEdge::Left: case ResizeEdge::Right: cursor = CursorKind::SizeWE; break;
          case ResizeEdge::Top: case ResizeEdge::Bottom: cursor = CursorKind::SizeNS; break;
          case ResizeEdge::TopLeft: case ResizeEdge::BottomRight: cursor = CursorKind::SizeNWSE; break;
          case ResizeEdge::TopRight: case ResizeEdge::BottomLeft: cursor = CursorKind::SizeNESW; break;
          case ResizeEdge::None: break;
        }
        host->setCursor(cursor);
      }
      if (CControlUI* receiver = capture_ ? capture_ : target) deliver(receiver, UiEvent::MouseMove, pt);
      break;
    }
    case Mouse::Leave:
      if (!capture_) setHot(nullptr, pt);
      break;
    case Mouse::Down:
    case Mouse::DoubleClick: {
      // Only a single press starts a resize. A double click on the border goes on to the caption
      // and control checks below.
      if (ResizeEdge edge = sizeEdgeAt(pt); edge != ResizeEdge::None && action == Mouse::Down) {
        if (IWindowHost* host = getHost()) host->beginResizeDrag(edge);
        break;
      }
      const bool passThrough = target && (target->isInteractive() || (captionPassThrough_ && captionPassThrough_(target)));
      if (inCaption(pt) && !passThrough) {
        setFocus(nullptr);
        if (IWindowHost* host = getHost()) host->beginCaptionDrag();
        break;
      }
      if (!target) {
        setFocus(nullptr);
        break;
      }
      // Capture is set before setFocus, and its focus handlers may clear it again, for example by
      // hiding the control. ButtonDown or DoubleClick is therefore sent only if the capture
      // survived.
      capture_ = target;
      setFocus(target);
      if (capture_ == target) deliver(target, action == Mouse::Down ? UiEvent::ButtonDown : UiEvent::DoubleClick, pt);
      break;
    }
    case Mouse::Up: {
      CControlUI* receiver = capture_;
      capture_ = nullptr;
      // The receiver may act (a click) in ways that delete controls: it goes last.
      if (receiver) deliver(receiver, UiEvent::ButtonUp, pt);
      break;
    }
  }
}

void CPaintManagerUI::handleKey(UINT virtualKey) {
  // The virtual key code travels in the event's key field, cast to wchar_t. Without a focused
  // control the key is dropped.
  if (focus_) deliver(focus_, UiEvent::KeyDown, POINT{}, static_cast<wchar_t>(virtualKey));
}

std::wstring CPaintManagerUI::tooltipAt(POINT pt, RECT& area) const {
  // The innermost control with a tooltip wins, searching up through its parents. area is left
  // untouched when none has one.
  for (CControlUI* c = findControl(pt); c; c = c->getParent()) {
    if (!c->getToolTip().empty()) {
      area = c->getPos();
      return c->getToolTip();
    }
  }
  return {};
}

void CPaintManagerUI::controlAdded(CControlUI* control) { needUpdate(); }

void CPaintManagerUI::controlGone(CControlUI* control) {
  // Kills every timer of the control and forgets it as focus, hover or capture, so nothing is
  // delivered to a deleted control afterwards.
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second.control == control) {
      if (window_ && window_->getHWND()) platform::uiLoop().killTimer(window_->getHWND(), it->first);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  if (focus_ == control) focus_ = nullptr;
  if (hot_ == control) hot_ = nullptr;
  if (capture_ == control) capture_ = nullptr;
}

void CPaintManagerUI::controlHidden(CControlUI* control) {
  // The control or one of its parents is hidden or disabled: a focus,
  // capture or hover inside it ends.
  auto inside = [control](CControlUI* c) {
    for (; c; c = c->getParent()) {
      if (c == control) return true;
    }
    return false;
  };
  // The capture ends silently, while hover and focus end through setHot and setFocus so that
  // MouseLeave and KillFocus are delivered.
  if (inside(capture_)) capture_ = nullptr;
  if (inside(hot_)) setHot(nullptr, POINT{});
  if (inside(focus_)) setFocus(nullptr);
}

void CPaintManagerUI::addOptionGroup(const std::wstring& group, COptionUI* option) {
  auto& list = optionGroups_[group];
  // Duplicates are skipped, so registering the same option twice keeps one entry.
  if (std::find(list.begin(), list.end(), option) == list.end()) list.push_back(option);
}

void CPaintManagerUI::removeOptionGroup(const std::wstring& group, COptionUI* option) {
  auto it = optionGroups_.find(group);
  if (it != optionGroups_.end()) std::erase(it->second, option);
}

std::vector<COptionUI*> CPaintManagerUI::getOptionGroup(const std::wstring& group) const {
  auto it = optionGroups_.find(group);
  // Returns a copy, so callers may change group membership while iterating over the result.
  return it == optionGroups_.end() ? std::vector<COptionUI*>{} : it->second;
}

std::unique_ptr<INativeEdit> CPaintManagerUI::createNativeEdit(INativeEditEvents* events) {
  IWindowHost* host = getHost();
  // Without a window host there is nothing to create the box on, and null is returned.
  return host ? host->createNativeEdit(events) : nullptr;
}

void CPaintManagerUI::addNativeControl(CEditUI* edit) {
  if (std::find(nativeControls_.begin(), nativeControls_.end(), edit) == nativeControls_.end()) {
    nativeControls_.push_back(edit);
  }
}

void CPaintManagerUI::removeNativeControl(CEditUI* edit) { std::erase(nativeControls_, edit); }

}  // namespace DuiLib
