// A toolkit window: one native window (through the window host) plus a
// platform message window whose id is the window's handle (HWND). The
// handle is what other threads post to (platform::uiLoop().postMessage) and
// what window timers (setTimer) deliver WM_TIMER to.
//
// Messages reach handleMessage on the UI thread: WM_CREATE, WM_SIZE
// (wParam SIZE_*, lParam width | height << 16), WM_MOVE (lParam x | y << 16),
// WM_SETFOCUS / WM_KILLFOCUS, WM_KEYDOWN (wParam: the virtual key or the
// character; by default it goes to the focused control), WM_SYSCOMMAND (SC_CLOSE when the window
// manager asks to close), WM_CLOSE (wParam: the close code), WM_DESTROY,
// WM_NCDESTROY, WM_TIMER and every message posted to the handle.
//
// Extended styles the hosts honour: WS_EX_TOOLWINDOW (no taskbar entry),
// WS_EX_TOPMOST (stays above), WS_EX_NOACTIVATE (never takes the keyboard),
// WS_EX_TRANSPARENT (clicks go through the window: a drop shadow).
//
// Lifetime: create() makes the native window; close() posts WM_CLOSE,
// whose default handling destroys the window: WM_DESTROY, then the native
// window goes, then WM_NCDESTROY and onFinalMessage, in which the object may
// delete itself (nothing touches it afterwards). Windows owned by this one
// (created with it as parent) are destroyed first. A create() that fails
// calls no hook: the caller still owns the object.
#pragma once

#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "ui/toolkit/window_host.h"

namespace DuiLib {

class CPaintManagerUI;

// CW_USEDEFAULT: let the window pick (the layout's size; centred later).
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

class CWindowWnd : protected IWindowHostEvents {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND getHWND() const { return hwnd_; }
  IWindowHost* getHost() const { return host_.get(); }
  // The toolkit window behind a handle, or null.
  static CWindowWnd* fromHandle(HWND hwnd);
  // The toolkit window a host belongs to, or null.
  static CWindowWnd* fromHost(const IWindowHost* host);

  // Creates the window; 0 on failure. `parent` 0: no owner. Position and
  // size CW_USEDEFAULT: the window's own (initialSize()).
  HWND create(HWND parent, const std::wstring& name, UINT style, UINT exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
  // SW_* command, or the usual pair: show (activating when `takeFocus`) / hide.
  void showWindow(bool show = true, bool takeFocus = true);
  void showWindow(int command);
  bool isWindowVisible() const;
  bool isMinimized() const;
  // Posts WM_CLOSE with the code; the window closes after the current message.
  void close(UINT result = IDOK);
  // Centres on the owner when there is a visible one, else on the screen's work area.
  void centerWindow();
  // Destroys now (WM_DESTROY ... onFinalMessage).
  void destroyWindow();

  // The window rectangle on the screen.
  RECT getWindowRect() const;
  // SetWindowPos: `insertAfter` another window's handle puts this window
  // directly below it (SWP_NOZORDER: keep the order); SWP_NOMOVE / SWP_NOSIZE.
  void setWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
  void moveWindow(int x, int y, int cx, int cy);
  void resizeClient(int cx, int cy);
  void setWindowText(const std::wstring& title);
  // The window's icon from a PNG file of the skin; false when it does not decode.
  bool setIconFromPng(const std::wstring& skinFile);
  // Brings the window to the top and gives it the keyboard.
  void bringToTop();
  void minimize();
  void maximize();
  void restore();

  LRESULT sendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool postMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool setTimer(platform::TimerId id, UINT intervalMs);
  bool killTimer(platform::TimerId id);

 protected:
  virtual std::wstring getWindowClassName() const = 0;
  // The window class style (CS_*). Kept so that window classes state it as
  // they would on Windows; repainting on resize needs no flag here.
  virtual UINT getClassStyle() const { return CS_VREDRAW | CS_HREDRAW; }
  // The size create() uses without one (the layout's size in WindowImplBase).
  virtual SIZE initialSize() const { return SIZE{400, 300}; }
  virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The last call on the object; `delete this` is allowed here.
  virtual void onFinalMessage(HWND hwnd) {}
  // Default handling: WM_CLOSE destroys, WM_SYSCOMMAND minimises,
  // maximises, restores or (SC_CLOSE) closes, WM_KEYDOWN goes to the focused
  // control.
  LRESULT defWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The paint manager that gets painting and input (WindowImplBase's).
  void setPaintManager(CPaintManagerUI* manager) { paintManager_ = manager; }
  HWND getParentHWND() const { return parent_; }
  UINT getExStyle() const { return exStyle_; }

  // IWindowHostEvents
  void onHostPaint(cairo_t* cr, const RECT& dirty) override;
  void onHostMouse(Mouse action, POINT pt) override;
  void onHostKey(UINT virtualKey) override;
  void onHostResized(int width, int height) override;
  void onHostMoved(int x, int y) override;
  void onHostFocus(bool gained) override;
  void onHostCloseRequest() override;
  std::wstring onHostTooltip(POINT pt, RECT& area) override;

 private:
  LRESULT dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = 0;
  HWND parent_ = 0;
  UINT exStyle_ = 0;
  std::unique_ptr<IWindowHost> host_;
  CPaintManagerUI* paintManager_ = nullptr;
  bool destroying_ = false;
};

// lParam of WM_SIZE and WM_MOVE: low and high 16 bits.
inline LPARAM makeLParam(int low, int high) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(high & 0xFFFF) << 16) | (low & 0xFFFF));
}
inline int loWord(LPARAM v) { return static_cast<std::int16_t>(v & 0xFFFF); }
inline int hiWord(LPARAM v) { return static_cast<std::int16_t>((v >> 16) & 0xFFFF); }

}  // namespace DuiLib
