// One per toolkit window: owns the control tree, the window's fonts and
// layout attributes, lays the tree out, paints it, routes the host's mouse
// and keyboard input to controls (hot tracking, capture, focus, caption
// drag, cursor, tooltips) and hands control notifications to the window's
// listeners. UI thread only.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "ui/toolkit/font_info.h"
#include "ui/toolkit/ui_interfaces.h"
#include "ui/toolkit/window_host.h"

namespace DuiLib {

class CControlUI;
class COptionUI;
class CEditUI;
class CWindowWnd;

class CPaintManagerUI {
 public:
  // Posted to the window's handle to lay out soon after a change.
  static constexpr UINT kLayoutMessage = 0xBFF0;

  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // Binds the manager to its window (whose host it paints on).
  void init(CWindowWnd* window);
  CWindowWnd* getWindow() const { return window_; }
  IWindowHost* getHost() const;

  // ---- the control tree ----
  // Takes the root (owned from now on; a previous root is deleted).
  bool attachDialog(CControlUI* root);
  CControlUI* getRoot() const { return root_; }
  CControlUI* findControl(const std::wstring& name) const;
  CControlUI* findControl(POINT pt) const;

  // ---- window attributes of the layout ----
  // size, mininfo, maxinfo, caption, roundcorner, sizebox, layered,
  // bkcolor, bkcolorIndex, bkimage; false for anything else.
  bool setWindowAttribute(const std::wstring& name, const std::wstring& value);
  SIZE getInitSize() const { return initSize_; }
  void setInitSize(int cx, int cy);
  SIZE getMinInfo() const { return minInfo_; }
  void setMinInfo(int cx, int cy);
  SIZE getMaxInfo() const { return maxInfo_; }
  const RECT& getCaptionRect() const { return caption_; }
  void setCaptionRect(const RECT& rc) { caption_ = rc; }
  SIZE getRoundCorner() const { return roundCorner_; }
  void setRoundCorner(int cx, int cy);
  const RECT& getSizeBox() const { return sizeBox_; }
  bool isLayered() const { return layered_; }
  // The client size of the window now.
  SIZE getClientSize() const;

  // ---- fonts ----
  // Registers (or replaces) font `id`. Fonts registered in code replace the
  // layout's fonts of the same number.
  void addFont(int id, const std::wstring& family, int size, bool bold, bool underline, bool italic);
  void setDefaultFont(const std::wstring& family, int size, bool bold, bool underline, bool italic);
  // Font `id`, or the default font for -1 and unknown numbers.
  const TFontInfo* getFont(int id) const;
  const TFontInfo& getDefaultFontInfo() const { return defaultFont_; }
  UiColor getDefaultTextColor() const { return defaultTextColor_; }
  void setDefaultTextColor(UiColor color) { defaultTextColor_ = color; }
  // The size of a text in font `font` (markup when `markup`).
  SIZE measureText(const std::wstring& text, int font, bool markup = false);

  // ---- focus, notifications, filters ----
  CControlUI* getFocus() const { return focus_; }
  void setFocus(CControlUI* control);
  void addNotifier(INotifyUI* notifier);
  void removeNotifier(INotifyUI* notifier);
  void sendNotify(CControlUI* sender, const std::wstring& type, WPARAM wParam = 0, LPARAM lParam = 0);
  void addMessageFilter(IMessageFilterUI* filter);
  void removeMessageFilter(IMessageFilterUI* filter);
  // Runs the filters; true when one handled the message (`result` is its answer).
  bool filterMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A press on a control for which this answers true inside the caption area
  // goes to the control instead of dragging the window (besides the
  // interactive controls).
  void setCaptionPassThrough(std::function<bool(CControlUI*)> test) { captionPassThrough_ = std::move(test); }

  // ---- control timers ----
  // Every `intervalMs` the window gets the notification "timer" from the
  // control (wParam: `id`) until killTimer or the control goes. Setting an id
  // the control uses restarts that timer. They ride on the window's own
  // timers, with identifiers from kControlTimerBase up.
  static constexpr platform::TimerId kControlTimerBase = 0x7FFF0000;
  bool setTimer(CControlUI* control, UINT id, UINT intervalMs);
  bool killTimer(CControlUI* control, UINT id);
  // The window's WM_TIMER: true when it was a control timer (handled).
  bool handleTimer(platform::TimerId id);

  // ---- layout and painting ----
  void needUpdate();
  void invalidate(const RECT& rc);
  void invalidate();
  // Lays the tree out now if something changed (or `force`).
  void updateLayout(bool force = false);
  void paint(cairo_t* cr, const RECT& dirty);

  // ---- input from the host ----
  void handleMouse(IWindowHostEvents::Mouse action, POINT pt);
  void handleKey(UINT virtualKey);
  std::wstring tooltipAt(POINT pt, RECT& area) const;

  // ---- bookkeeping of controls (called by the controls) ----
  void controlAdded(CControlUI* control);
  void controlGone(CControlUI* control);
  void controlHidden(CControlUI* control);
  void addOptionGroup(const std::wstring& group, COptionUI* option);
  void removeOptionGroup(const std::wstring& group, COptionUI* option);
  std::vector<COptionUI*> getOptionGroup(const std::wstring& group) const;
  std::unique_ptr<INativeEdit> createNativeEdit(INativeEditEvents* events);
  void addNativeControl(CEditUI* edit);
  void removeNativeControl(CEditUI* edit);

 private:
  bool inCaption(POINT pt) const;
  // The edge of the "sizebox" border the point lies on (None: not on one,
  // or the window cannot be resized).
  ResizeEdge sizeEdgeAt(POINT pt) const;
  void setHot(CControlUI* control, POINT pt);
  void deliver(CControlUI* control, UiEvent type, POINT pt, wchar_t key = 0);

  CWindowWnd* window_ = nullptr;
  CControlUI* root_ = nullptr;
  bool needLayout_ = true;
  bool layoutPosted_ = false;
  bool destroying_ = false;

  SIZE initSize_{};
  SIZE minInfo_{};
  SIZE maxInfo_{};
  RECT caption_{};
  SIZE roundCorner_{};
  RECT sizeBox_{};
  bool layered_ = false;
  UiColor bkColor_ = 0;
  std::wstring bkImage_;

  TFontInfo defaultFont_;
  std::map<int, TFontInfo> fonts_;
  UiColor defaultTextColor_ = 0xFF000000;

  CControlUI* focus_ = nullptr;
  CControlUI* hot_ = nullptr;
  CControlUI* capture_ = nullptr;
  std::vector<INotifyUI*> notifiers_;
  std::vector<IMessageFilterUI*> filters_;
  std::function<bool(CControlUI*)> captionPassThrough_;
  std::map<std::wstring, std::vector<COptionUI*>> optionGroups_;
  std::vector<CEditUI*> nativeControls_;
  struct ControlTimer {
    CControlUI* control;
    UINT id;
  };
  std::map<platform::TimerId, ControlTimer> timers_;
  platform::TimerId lastTimer_ = kControlTimerBase;
};

}  // namespace DuiLib
