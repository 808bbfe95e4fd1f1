/*
 * Hosts windows without a display. A process-wide list orders the hosts from bottom to top, and
 * the screen size and compositing are shared settings. Window calls only change flags and the rect
 * and report to the events object. Helpers synthesise mouse, key, focus and close input, and
 * render the window through its paint callback into a bitmap or PNG. Native edits register with
 * their host, which tracks the focused one and forgets it when it is hidden, disabled or
 * destroyed.
 */
#include "ui/toolkit/offscreen_window_host.h"

#include <algorithm>
#include <cmath>

#include "ui/toolkit/render_engine.h"
#include "ui/image/cairo_bitmap.h"

namespace DuiLib {
namespace {

// Every host from construction to destruction, bottom of the stack first.
std::vector<OffscreenWindowHost*>& hosts() {
  static std::vector<OffscreenWindowHost*> list;
  return list;
}

bool& screenComposited() {
  static bool composited = false;
  return composited;
}

SIZE& screenSize() {
  static SIZE size{1920, 1080};
  return size;
}

}  // namespace

OffscreenWindowHost::OffscreenWindowHost() { hosts().push_back(this); }

OffscreenWindowHost::~OffscreenWindowHost() {
  destroy();
  std::erase(hosts(), this);
}

const std::vector<OffscreenWindowHost*>& OffscreenWindowHost::stack() { return hosts(); }

// The search runs from the top, so among visible windows of one class the topmost is returned.
OffscreenWindowHost* OffscreenWindowHost::find(const std::wstring& className) {
  for (auto it = hosts().rbegin(); it != hosts().rend(); ++it) {
    if ((*it)->created_ && (*it)->visible_ && (*it)->params_.className == className) return *it;
  }
  return nullptr;
}

void OffscreenWindowHost::setScreenSize(SIZE size) { screenSize() = size; }

void OffscreenWindowHost::setComposited(bool composited) { screenComposited() = composited; }

bool OffscreenWindowHost::isComposited() const { return screenComposited(); }

// The rect is taken as given, without the min/max bounds setRect applies.
bool OffscreenWindowHost::create(const WindowHostParams& params, IWindowHostEvents* events) {
  params_ = params;
  events_ = events;
  rect_ = params.rect;
  created_ = true;
  return true;
}

// Clearing events_ turns the later input helpers and render into no-ops; the host stays in the
// stack until its destructor.
void OffscreenWindowHost::destroy() {
  created_ = false;
  visible_ = false;
  events_ = nullptr;
}

void OffscreenWindowHost::show(int command) {
  if (!created_) return;
  const bool wasVisible = visible_;
  switch (command) {
    // Hiding also drops keyboard focus but keeps the host's place in the stack.
    case SW_HIDE:
      visible_ = false;
      if (active_) setWindowFocus(false);
      return;
    // Minimizing returns before reordering or activation.
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      minimized_ = true;
      visible_ = true;
      return;
    case SW_SHOWMAXIMIZED:
      maximized_ = true;
      break;
    case SW_RESTORE:
      minimized_ = maximized_ = false;
      break;
    default:
      break;
  }
  visible_ = true;
  if (!wasVisible) {
    // A window that appears goes to the top of the stack.
    std::erase(hosts(), this);
    hosts().push_back(this);
  }
  // Showing activates unless the command is a no-activate one or the window is WS_EX_NOACTIVATE.
  if (command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && !(params_.exStyle & WS_EX_NOACTIVATE)) activate();
}

void OffscreenWindowHost::activate() {
  // Only one host is active at a time: any other active host loses focus before this one moves to
  // the top and gains it.
  if (!created_ || active_) return;
  for (OffscreenWindowHost* other : hosts()) {
    if (other != this && other->active_) other->setWindowFocus(false);
  }
  std::erase(hosts(), this);
  hosts().push_back(this);
  setWindowFocus(true);
}

void OffscreenWindowHost::setRect(const RECT& rc) {
  // Events fire only for what actually changed, move before resize, with the bounded width and
  // height.
  const RECT r = boundedWindowRect(rc, params_.minSize, params_.maxSize);
  const bool moved = r.left != rect_.left || r.top != rect_.top;
  const bool resized = rectWidth(r) != rectWidth(rect_) || rectHeight(r) != rectHeight(rect_);
  rect_ = r;
  if (moved && events_) events_->onHostMoved(r.left, r.top);
  if (resized && events_) events_->onHostResized(rectWidth(r), rectHeight(r));
}

void OffscreenWindowHost::setMinMaxSize(SIZE minSize, SIZE maxSize) {
  params_.minSize = minSize;
  params_.maxSize = maxSize;
}

void OffscreenWindowHost::placeBelow(IWindowHost* other) {
  auto& list = hosts();
  auto target = std::find(list.begin(), list.end(), other);
  if (target == list.end() || other == this) return;
  std::erase(list, this);
  // The other's position is looked up again because erasing this host may have shifted it.
  list.insert(std::find(list.begin(), list.end(), other), this);
}

RECT OffscreenWindowHost::getWorkArea() const { return RECT{0, 0, screenSize().cx, screenSize().cy}; }

std::unique_ptr<INativeEdit> OffscreenWindowHost::createNativeEdit(INativeEditEvents* events) {
  auto edit = std::make_unique<OffscreenNativeEdit>(this, events);
  edits_.push_back(edit.get());
  return edit;
}

// Example: a 400 by 300 window at scale 1.5 gives a 600 by 450 bitmap, while the paint callback
// still draws in 400 by 300 window units through the device scale.
image::Bitmap OffscreenWindowHost::render(double scale) {
  image::Bitmap out;
  const int w = static_cast<int>(std::lround(rectWidth(rect_) * scale));
  const int h = static_cast<int>(std::lround(rectHeight(rect_) * scale));
  if (!events_ || w <= 0 || h <= 0) return out;
  image::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  cairo_surface_set_device_scale(surface.get(), scale, scale);
  cairo_t* cr = cairo_create(surface.get());
  // Outside the rounded outline nothing is painted, so those pixels stay transparent in the ARGB
  // surface.
  if (params_.roundCorner.cx > 0 && params_.roundCorner.cy > 0) {
    CRenderEngine::roundedPath(cr, 0, 0, rectWidth(rect_), rectHeight(rect_), params_.roundCorner);
    cairo_clip(cr);
  }
  events_->onHostPaint(cr, RECT{0, 0, rectWidth(rect_), rectHeight(rect_)});
  cairo_destroy(cr);
  image::fromCairoSurface(surface.get(), out);
  return out;
}

bool OffscreenWindowHost::renderToPng(const std::string& path, double scale) {
  image::Bitmap bitmap = render(scale);
  image::CairoSurface surface = image::toCairoSurface(bitmap);
  // False when no surface could be made from the bitmap or Cairo fails to write the file.
  return surface && cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

OffscreenNativeEdit* OffscreenWindowHost::editAt(POINT pt) const {
  for (OffscreenNativeEdit* e : edits_) {
    // Hidden or disabled edits are passed over; where boxes overlap the edit registered first
    // wins.
    if (e->usable() && rectContains(e->rect(), pt)) return e;
  }
  return nullptr;
}

void OffscreenWindowHost::mouseMove(int x, int y) {
  if (events_) events_->onHostMouse(IWindowHostEvents::Mouse::Move, POINT{x, y});
}

void OffscreenWindowHost::mouseDown(int x, int y) {
  if (!events_) return;
  if (!active_) activate();
  if (OffscreenNativeEdit* edit = editAt(POINT{x, y})) {
    edit->focus();  // the entry takes the press itself
    return;
  }
  // buttonDown_ pairs this press with the next mouseUp; a press taken by an edit never sets it, so
  // its release is not reported.
  buttonDown_ = true;
  events_->onHostMouse(IWindowHostEvents::Mouse::Down, POINT{x, y});
}

void OffscreenWindowHost::mouseUp(int x, int y) {
  if (!events_ || !buttonDown_) return;
  buttonDown_ = false;
  events_->onHostMouse(IWindowHostEvents::Mouse::Up, POINT{x, y});
}

void OffscreenWindowHost::click(int x, int y) {
  mouseMove(x, y);
  mouseDown(x, y);
  mouseUp(x, y);
}

void OffscreenWindowHost::doubleClick(int x, int y) {
  click(x, y);
  // A double click is a full click followed by a DoubleClick event and its own release; over an
  // edit the second half is skipped.
  if (!events_ || editAt(POINT{x, y})) return;
  buttonDown_ = true;
  events_->onHostMouse(IWindowHostEvents::Mouse::DoubleClick, POINT{x, y});
  mouseUp(x, y);
}

void OffscreenWindowHost::mouseLeave() {
  if (events_) events_->onHostMouse(IWindowHostEvents::Mouse::Leave, POINT{});
}

void OffscreenWindowHost::typeText(const std::wstring& text) {
  if (focusedEdit_) {
    focusedEdit_->type(text);
    return;
  }
  // Without a focused edit, each character goes to the window as a key, its code unit taken as the
  // virtual key.
  for (wchar_t c : text) pressKey(static_cast<UINT>(c));
}

void OffscreenWindowHost::pressKey(UINT virtualKey) {
  if (events_) events_->onHostKey(virtualKey);
}

void OffscreenWindowHost::setWindowFocus(bool focused) {
  // Calls that repeat the current state do nothing, so focus events never repeat.
  if (active_ == focused) return;
  active_ = focused;
  if (!focused && focusedEdit_) {
    // focusedEdit_ is cleared before the edit is told, so its handler already sees no focused
    // edit.
    OffscreenNativeEdit* edit = focusedEdit_;
    focusedEdit_ = nullptr;
    edit->loseFocus();
  }
  if (events_) events_->onHostFocus(focused);
}

void OffscreenWindowHost::requestClose() {
  if (events_) events_->onHostCloseRequest();
}

std::wstring OffscreenWindowHost::tooltipAt(int x, int y) {
  RECT area;
  return events_ ? events_->onHostTooltip(POINT{x, y}, area) : std::wstring();
}

void OffscreenWindowHost::editFocused(OffscreenNativeEdit* edit) {
  if (focusedEdit_ == edit) return;
  // The previous edit is told only after the new one is recorded; the new edit's own focus event
  // comes from its focus().
  OffscreenNativeEdit* previous = focusedEdit_;
  focusedEdit_ = edit;
  if (previous) previous->loseFocus();
}

void OffscreenWindowHost::editUnusable(OffscreenNativeEdit* edit) {
  if (focusedEdit_ != edit) return;
  focusedEdit_ = nullptr;
  edit->loseFocus();
}

void OffscreenWindowHost::editGone(OffscreenNativeEdit* edit) {
  std::erase(edits_, edit);
  if (focusedEdit_ == edit) focusedEdit_ = nullptr;
}

OffscreenNativeEdit::OffscreenNativeEdit(OffscreenWindowHost* host, INativeEditEvents* events)
    : host_(host), events_(events) {}

OffscreenNativeEdit::~OffscreenNativeEdit() { host_->editGone(this); }

void OffscreenNativeEdit::setVisible(bool visible) {
  visible_ = visible;
  if (!visible) host_->editUnusable(this);
}

void OffscreenNativeEdit::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) host_->editUnusable(this);
}

void OffscreenNativeEdit::focus() {
  if (!usable()) return;
  host_->editFocused(this);
  events_->onNativeFocus(true);
}

void OffscreenNativeEdit::loseFocus() { events_->onNativeFocus(false); }

void OffscreenNativeEdit::type(const std::wstring& text) {
  if (style_.readOnly || !usable()) return;
  for (wchar_t c : text) {
    if (c == L'\b') {
      // Backspace removes the last character, even when the box is full.
      if (!text_.empty()) text_.pop_back();
      continue;
    }
    if (c < 0x20) continue;  // a one-line box takes no control characters
    // Reaching maxChars stops the rest of the input, later backspaces included; zero or less means
    // no limit.
    if (style_.maxChars > 0 && static_cast<int>(text_.size()) >= style_.maxChars) break;
    text_.push_back(c);
  }
  // The change event is sent once per accepted call, even when the text did not change.
  events_->onNativeTextChanged(text_);
}

}  // namespace DuiLib
