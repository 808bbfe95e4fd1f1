/*
 * Ties each toolkit window to a handle from the UI event loop and to an IWindowHost that shows it,
 * keeping a process-wide map from handle to window. sendMessage runs a message at once and
 * postMessage queues it through the loop; both end in dispatch, which lets the paint manager take
 * layout and claimed timer messages before the virtual handleMessage, whose default is
 * defWindowProc. Host callbacks become messages (key, size, move, focus, close) or go straight to
 * the paint manager (paint, mouse, tooltip). Creation and destruction keep the map, the loop
 * handle and the host in step, and without a handle nothing is sent or posted.
 */
#include "ui/toolkit/window_wnd.h"

#include <algorithm>
#include <map>
#include <vector>

#include "ui/image/picture_decoder.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "ui/toolkit/resources.h"
#include "ui/toolkit/ui_thread.h"
#include "utility/log.h"

namespace DuiLib {
namespace {

// Every live window by its handle; used to find owners, owned windows and stacking targets. An
// entry is erased before its loop handle is destroyed.
std::map<HWND, CWindowWnd*>& windows() {
  static std::map<HWND, CWindowWnd*> map;
  return map;
}

}  // namespace

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
  // A window deleted without being destroyed (never shown, or by its owner's
  // code): take it off the screen and the loop without calling hooks.
  if (hwnd_) {
    windows().erase(hwnd_);
    platform::uiLoop().destroyWindow(hwnd_);
    hwnd_ = 0;
  }
  if (host_) host_->destroy();
}

// An unknown handle, including 0, gives null.
CWindowWnd* CWindowWnd::fromHandle(HWND hwnd) {
  auto it = windows().find(hwnd);
  return it == windows().end() ? nullptr : it->second;
}

// A linear search over the live windows, which finds only windows that still have a handle.
CWindowWnd* CWindowWnd::fromHost(const IWindowHost* host) {
  if (!host) return nullptr;
  for (auto& [hwnd, window] : windows()) {
    if (window->host_.get() == host) return window;
  }
  return nullptr;
}

HWND CWindowWnd::create(HWND parent, const std::wstring& name, UINT style, UINT exStyle, int x, int y, int cx,
                        int cy) {
  // Fails off the UI thread or when the window already has a handle.
  if (!checkUiThread("CWindowWnd::create") || hwnd_) return 0;
  parent_ = parent;
  exStyle_ = exStyle;
  // Messages posted to the handle come back through dispatch; the map entry is made before
  // WM_CREATE so that fromHandle already finds this window.
  hwnd_ = platform::uiLoop().createWindow(
      [this](UINT message, WPARAM wParam, LPARAM lParam) { return dispatch(message, wParam, lParam); });
  windows()[hwnd_] = this;

  // Explicit sizes replace the initial size side by side: cx 300 with cy CW_USEDEFAULT keeps the
  // initial height.
  SIZE size = initialSize();
  if (cx != CW_USEDEFAULT) size.cx = cx;
  if (cy != CW_USEDEFAULT) size.cy = cy;
  WindowHostParams params;
  params.className = getWindowClassName();
  params.title = name;
  params.style = style;
  params.exStyle = exStyle;
  params.layered = (exStyle & WS_EX_LAYERED) != 0;
  CWindowWnd* owner = fromHandle(parent);
  params.owner = owner ? owner->getHost() : nullptr;
  // CW_USEDEFAULT places the window at 0, and each side is at least 1 pixel, so a size of 0 x 0
  // gives a 1 x 1 rectangle.
  params.rect = RECT{x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y, 0, 0};
  params.rect.right = params.rect.left + std::max<LONG>(1, size.cx);
  params.rect.bottom = params.rect.top + std::max<LONG>(1, size.cy);
  host_ = createWindowHost();
  // WM_CREATE is sent only after the host exists, so onCreate can use it; on any failure the host,
  // the map entry and the loop handle are undone.
  if (!host_ || !host_->create(params, this) || sendMessage(WM_CREATE) == -1) {
    VLOG(L"window %ls could not be created", params.className.c_str());
    if (host_) host_->destroy();
    host_.reset();
    windows().erase(hwnd_);
    platform::uiLoop().destroyWindow(hwnd_);
    hwnd_ = 0;
    return 0;
  }
  // With WS_EX_NOACTIVATE the window is shown without taking the focus.
  if (style & WS_VISIBLE) showWindow(true, !(exStyle & WS_EX_NOACTIVATE));
  return hwnd_;
}

void CWindowWnd::showWindow(bool show, bool takeFocus) {
  showWindow(show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::showWindow(int command) {
  if (!host_) return;
  host_->show(command);
  // wParam is 1 for every command but SW_HIDE, SW_MINIMIZE included.
  sendMessage(WM_SHOWWINDOW, command != SW_HIDE, 0);
}

bool CWindowWnd::isWindowVisible() const { return host_ && host_->isVisible(); }

bool CWindowWnd::isMinimized() const { return host_ && host_->isMinimized(); }

void CWindowWnd::close(UINT result) {
  // Posted rather than sent, so a handler that closes its own window returns before the window is
  // destroyed.
  if (hwnd_) postMessage(WM_CLOSE, result, 0);
}

void CWindowWnd::centerWindow() {
  if (!host_) return;
  RECT rc = host_->getRect();
  RECT area = host_->getWorkArea();
  CWindowWnd* owner = fromHandle(parent_);
  // A visible owner's rectangle replaces the work area as the area to centre in.
  if (owner && owner->isWindowVisible()) area = owner->getWindowRect();
  const LONG w = rectWidth(rc), h = rectHeight(rc);
  LONG x = area.left + (rectWidth(area) - w) / 2;
  LONG y = area.top + (rectHeight(area) - h) / 2;
  // Keep it on the screen even when the owner hangs off an edge.
  const RECT screen = host_->getWorkArea();
  // Example: work area 0 to 1920, width 600, centred x of -100 gives 0; a window wider than the
  // area is put at screen.left.
  x = std::clamp<LONG>(x, screen.left, std::max(screen.left, screen.right - w));
  y = std::clamp<LONG>(y, screen.top, std::max(screen.top, screen.bottom - h));
  host_->setRect(RECT{x, y, x + w, y + h});
}

void CWindowWnd::destroyWindow() {
  // destroying_ blocks re-entry, for example an owned window's handler destroying this owner
  // again.
  if (!hwnd_ || destroying_) return;
  destroying_ = true;
  const HWND hwnd = hwnd_;
  // Owned windows go first, as on Windows.
  std::vector<HWND> owned;
  // Handles are collected first because each nested destroyWindow erases entries from the map
  // being walked.
  for (auto& [handle, window] : windows()) {
    if (window->parent_ == hwnd) owned.push_back(handle);
  }
  for (HWND handle : owned) {
    if (CWindowWnd* w = fromHandle(handle)) w->destroyWindow();
  }
  // Sent while hwnd_ is still set, since sendMessage does nothing without a handle.
  sendMessage(WM_DESTROY);
  if (host_) host_->destroy();
  windows().erase(hwnd);
  platform::uiLoop().destroyWindow(hwnd);
  // WM_NCDESTROY is handed to handleMessage directly, so dispatch's layout and timer handling does
  // not apply to it.
  handleMessage(WM_NCDESTROY, 0, 0);
  // The members are reset before onFinalMessage because nothing of this object may be touched
  // after it.
  hwnd_ = 0;
  destroying_ = false;
  onFinalMessage(hwnd);  // may delete this
}

RECT CWindowWnd::getWindowRect() const { return host_ ? host_->getRect() : RECT{}; }

void CWindowWnd::setWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!host_) return;
  RECT rc = host_->getRect();
  if (!(flags & SWP_NOMOVE)) {
    // Moving keeps the current width and height.
    rc = RECT{x, y, x + rectWidth(rc), y + rectHeight(rc)};
  }
  if (!(flags & SWP_NOSIZE)) {
    // Negative sizes are clamped to 0.
    rc.right = rc.left + std::max(0, cx);
    rc.bottom = rc.top + std::max(0, cy);
  }
  host_->setRect(rc);
  // HWND_TOP or a handle without a window leaves the stacking order as it is.
  if (!(flags & SWP_NOZORDER) && insertAfter != HWND_TOP) {
    if (CWindowWnd* other = fromHandle(insertAfter); other && other->host_) host_->placeBelow(other->host_.get());
  }
  if (flags & SWP_SHOWWINDOW) showWindow(SW_SHOWNOACTIVATE);
  if (flags & SWP_HIDEWINDOW) showWindow(SW_HIDE);
}

void CWindowWnd::moveWindow(int x, int y, int cx, int cy) { setWindowPos(0, x, y, cx, cy, SWP_NOZORDER); }

void CWindowWnd::resizeClient(int cx, int cy) { setWindowPos(0, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE); }

void CWindowWnd::setWindowText(const std::wstring& title) {
  if (host_) host_->setTitle(title);
}

// Logs and returns false when the skin file is missing or cannot be decoded; without a host it
// still returns true and sets nothing.
bool CWindowWnd::setIconFromPng(const std::wstring& skinFile) {
  auto bytes = readSkinFile(skinFile);
  image::Bitmap icon;
  if (!bytes || !image::decodePicture(*bytes, icon)) {
    VLOG(L"window icon %ls not loaded", skinFile.c_str());
    return false;
  }
  if (host_) host_->setIcon(icon);
  return true;
}

void CWindowWnd::bringToTop() {
  if (!host_) return;
  // A hidden window is shown with SW_SHOW before it is activated.
  if (!host_->isVisible()) host_->show(SW_SHOW);
  host_->activate();
}

void CWindowWnd::minimize() { showWindow(SW_MINIMIZE); }
void CWindowWnd::maximize() { showWindow(SW_SHOWMAXIMIZED); }
void CWindowWnd::restore() { showWindow(SW_RESTORE); }

LRESULT CWindowWnd::sendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs dispatch at once on the caller's stack; without a handle it returns 0.
  return hwnd_ ? dispatch(message, wParam, lParam) : 0;
}

bool CWindowWnd::postMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return hwnd_ && platform::uiLoop().postMessage(hwnd_, message, wParam, lParam);
}

bool CWindowWnd::setTimer(platform::TimerId id, UINT intervalMs) {
  return hwnd_ && platform::uiLoop().setTimer(hwnd_, id, intervalMs);
}

bool CWindowWnd::killTimer(platform::TimerId id) { return hwnd_ && platform::uiLoop().killTimer(hwnd_, id); }

LRESULT CWindowWnd::dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // The layout message and timers the paint manager claims never reach handleMessage; other timers
  // arrive there as WM_TIMER.
  if (message == CPaintManagerUI::kLayoutMessage && paintManager_) {
    paintManager_->updateLayout();
    return 0;
  }
  if (message == WM_TIMER && paintManager_ && paintManager_->handleTimer(wParam)) return 0;
  return handleMessage(message, wParam, lParam);
}

LRESULT CWindowWnd::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return defWindowProc(message, wParam, lParam);
}

LRESULT CWindowWnd::defWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // WM_CLOSE destroys at once, while SC_CLOSE only posts WM_CLOSE with IDCANCEL.
    case WM_CLOSE:
      destroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      if (wParam == SC_CLOSE) close(IDCANCEL);
      else if (wParam == SC_MINIMIZE) minimize();
      else if (wParam == SC_MAXIMIZE) maximize();
      else if (wParam == SC_RESTORE) restore();
      return 0;
    case WM_KEYDOWN:
      // Keys reach the paint manager only when handleMessage lets WM_KEYDOWN fall through to here.
      if (paintManager_) paintManager_->handleKey(static_cast<UINT>(wParam));
      return 0;
    default:
      return 0;
  }
}

void CWindowWnd::onHostPaint(cairo_t* cr, const RECT& dirty) {
  if (paintManager_) paintManager_->paint(cr, dirty);
}

void CWindowWnd::onHostMouse(Mouse action, POINT pt) {
  if (paintManager_) paintManager_->handleMouse(action, pt);
}

void CWindowWnd::onHostKey(UINT virtualKey) { sendMessage(WM_KEYDOWN, virtualKey, 0); }

void CWindowWnd::onHostResized(int width, int height) {
  // needUpdate comes before WM_SIZE and updateLayout after it, so changes made by WM_SIZE handlers
  // are laid out in the same pass.
  if (paintManager_) paintManager_->needUpdate();
  sendMessage(WM_SIZE, SIZE_RESTORED, makeLParam(width, height));
  if (paintManager_) paintManager_->updateLayout();
}

void CWindowWnd::onHostMoved(int x, int y) { sendMessage(WM_MOVE, 0, makeLParam(x, y)); }

void CWindowWnd::onHostFocus(bool gained) { sendMessage(gained ? WM_SETFOCUS : WM_KILLFOCUS); }

// Becomes SC_CLOSE, which WindowImplBase turns into a "closebtn" click and the default turns into
// close(IDCANCEL).
void CWindowWnd::onHostCloseRequest() { sendMessage(WM_SYSCOMMAND, SC_CLOSE); }

std::wstring CWindowWnd::onHostTooltip(POINT pt, RECT& area) {
  return paintManager_ ? paintManager_->tooltipAt(pt, area) : std::wstring();
}

}  // namespace DuiLib
