/*
 * Builds a window's content from a layout file and routes its messages through overridable
 * handlers. The constructor adds the base notify row that sends every "click" to onClick.
 * handleMessage offers each message (WM_CREATE excepted) to the paint manager's filter, then to
 * the matching virtual handler, and passes whatever stays unhandled to CWindowWnd. On WM_CREATE
 * the layout is built, attached and pushed to the host's size limits, corners, layering and size
 * before initWindow and a first forced layout. The name-based helpers look controls up through the
 * paint manager, log a missing one and then do nothing.
 */
#include "ui/toolkit/window_impl_base.h"

#include "ui/toolkit/dialog_builder.h"
#include "ui/toolkit/option_ui.h"
#include "ui/toolkit/progress_ui.h"
#include "ui/toolkit/tab_layout_ui.h"
#include "utility/log.h"

namespace DuiLib {

WindowImplBase::WindowImplBase() {
  // The row's empty second field, taken with the header's rule, lets this one row catch the
  // "click" of every control; a derived window's rows are searched first.
  addNotifyTable({{L"click", L"", [this](TNotifyUI& msg) { onClick(msg); }}});
}

WindowImplBase::~WindowImplBase() = default;

void WindowImplBase::notify(TNotifyUI& msg) { loopDispatch(msg); }

void WindowImplBase::onClick(TNotifyUI& msg) {
  // A notification without a sender gives an empty name, which matches none of the four buttons,
  // so nothing happens.
  const std::wstring name = msg.sender ? msg.sender->getName() : std::wstring();
  if (name == L"closebtn") close(IDCANCEL);
  else if (name == L"minbtn") sendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  else if (name == L"maxbtn") sendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  else if (name == L"restorebtn") sendMessage(WM_SYSCOMMAND, SC_RESTORE);
}

// The window manager's close is turned into a synthetic click so that the window's own notify rows
// can handle or reroute it before the base row closes with IDCANCEL.
void WindowImplBase::onCloseRequest() {
  CControlUI* closeButton = findControl(L"closebtn");
  if (!closeButton) {
    close(IDCANCEL);
    return;
  }
  TNotifyUI msg{L"click", closeButton, 0, 0};
  notify(msg);
}

SIZE WindowImplBase::initialSize() const {
  SIZE size = paintManager_.getInitSize();
  // Both sides must be positive to count, so an initial size of 400 x 0 from the layout falls back
  // to the CWindowWnd default.
  return (size.cx > 0 && size.cy > 0) ? size : CWindowWnd::initialSize();
}

LRESULT WindowImplBase::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // WM_CREATE bypasses the filter because the paint manager is only initialised inside onCreate.
  if (message != WM_CREATE && paintManager_.filterMessage(message, wParam, lParam, result)) return result;
  bool handled = false;
  switch (message) {
    case WM_CREATE: result = onCreate(message, wParam, lParam, handled); break;
    case WM_CLOSE: result = onClose(message, wParam, lParam, handled); break;
    case WM_DESTROY: result = onDestroy(message, wParam, lParam, handled); break;
    case WM_SIZE: result = onSize(message, wParam, lParam, handled); break;
    case WM_MOVE: result = onMove(message, wParam, lParam, handled); break;
    case WM_SETFOCUS: result = onSetFocus(message, wParam, lParam, handled); break;
    case WM_KILLFOCUS: result = onKillFocus(message, wParam, lParam, handled); break;
    case WM_TIMER: result = onTimer(message, wParam, lParam, handled); break;
    case WM_SYSCOMMAND: result = onSysCommand(message, wParam, lParam, handled); break;
    default: result = handleCustomMessage(message, wParam, lParam, handled); break;
  }
  // Unhandled messages reach CWindowWnd, whose default destroys the window on WM_CLOSE and turns
  // the SC_ commands into show commands.
  if (handled) return result;
  return CWindowWnd::handleMessage(message, wParam, lParam);
}

LRESULT WindowImplBase::onCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  paintManager_.init(this);
  setPaintManager(&paintManager_);
  CDialogBuilder builder;
  // A null root means the layout could not be built.
  CControlUI* root = builder.create(getSkinFile(), this, &paintManager_);
  if (!root) {
    VLOG(L"layout %ls of window %ls cannot be built", getSkinFile().c_str(), getWindowClassName().c_str());
    // The paint manager is detached before -1 is returned, and -1 makes CWindowWnd::create undo
    // the host and the handle and return 0.
    setPaintManager(nullptr);
    return -1;  // the creation fails
  }
  paintManager_.attachDialog(root);
  paintManager_.addNotifier(this);
  // A control counts as passing through the caption only when the notify tables hold a "click" row
  // for its name.
  paintManager_.setCaptionPassThrough([this](CControlUI* c) { return hasRowFor(L"click", c->getName()); });
  IWindowHost* host = getHost();
  host->setMinMaxSize(paintManager_.getMinInfo(), paintManager_.getMaxInfo());
  host->setRoundCorner(paintManager_.getRoundCorner());
  // The window is layered if either the layout asks for it or the creation style carried
  // WS_EX_LAYERED.
  host->setLayered(paintManager_.isLayered() || (getExStyle() & WS_EX_LAYERED));
  // The layout's size wins over the creation's default.
  SIZE size = paintManager_.getInitSize();
  RECT rc = host->getRect();
  // The host is resized only when the layout gives both sides and they differ from its current
  // size; the top-left corner stays where it is.
  if (size.cx > 0 && size.cy > 0 && (rectWidth(rc) != size.cx || rectHeight(rc) != size.cy)) {
    host->setRect(RECT{rc.left, rc.top, rc.left + size.cx, rc.top + size.cy});
  }
  // initWindow runs before the forced layout pass, so fonts and control changes it makes are part
  // of the first layout.
  initWindow();
  paintManager_.updateLayout(true);
  return 0;
}

LRESULT WindowImplBase::onClose(UINT, WPARAM wParam, LPARAM, bool&) {
  // handled stays false, so CWindowWnd goes on to destroy the window once the result is recorded;
  // close(result) posts WM_CLOSE with the result as wParam.
  closeResult_ = static_cast<UINT>(wParam);
  return 0;  // the base destroys the window
}

LRESULT WindowImplBase::onDestroy(UINT, WPARAM, LPARAM, bool&) {
  // Removing the notifier stops notifications reaching this window while it is being torn down.
  paintManager_.removeNotifier(this);
  return 0;
}

LRESULT WindowImplBase::onSize(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT WindowImplBase::onMove(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT WindowImplBase::onSetFocus(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT WindowImplBase::onKillFocus(UINT, WPARAM, LPARAM, bool&) { return 0; }
LRESULT WindowImplBase::onTimer(UINT, WPARAM, LPARAM, bool&) { return 0; }

LRESULT WindowImplBase::onSysCommand(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // Only SC_CLOSE is taken here, and it goes through onCloseRequest; minimise, maximise and
  // restore fall through to CWindowWnd's show commands.
  if (wParam == SC_CLOSE) {
    handled = true;
    onCloseRequest();
  }
  return 0;
}

LRESULT WindowImplBase::handleCustomMessage(UINT, WPARAM, LPARAM, bool&) { return 0; }

CControlUI* WindowImplBase::findControl(const std::wstring& name) const { return paintManager_.findControl(name); }

namespace {
// Does the same lookup as findControl but logs a missing name; every helper below goes through it.
CControlUI* required(const WindowImplBase& window, const std::wstring& name) {
  CControlUI* c = window.findControl(name);
  if (!c) VLOG(L"no control named %ls in this layout", name.c_str());
  return c;
}
}  // namespace

void WindowImplBase::setControlText(const std::wstring& name, const std::wstring& text) {
  if (CControlUI* c = required(*this, name)) c->setText(text);
}

std::wstring WindowImplBase::getControlText(const std::wstring& name) const {
  CControlUI* c = required(*this, name);
  return c ? c->getText() : std::wstring();
}

void WindowImplBase::showControl(const std::wstring& name, bool show) {
  if (CControlUI* c = required(*this, name)) c->setVisible(show);
}

void WindowImplBase::enableControl(const std::wstring& name, bool enable) {
  if (CControlUI* c = required(*this, name)) c->setEnabled(enable);
}

void WindowImplBase::setControlAttribute(const std::wstring& name, const std::wstring& attribute,
                                         const std::wstring& value) {
  if (CControlUI* c = required(*this, name)) {
    if (!c->setAttribute(attribute, value)) VLOG(L"attribute %ls of %ls not set", attribute.c_str(), name.c_str());
  }
}

bool WindowImplBase::isOptionSelected(const std::wstring& name) const {
  // dynamic_cast of null yields null, so a missing control and a control of another class both
  // read as not selected.
  auto* option = dynamic_cast<COptionUI*>(required(*this, name));
  return option && option->isSelected();
}

void WindowImplBase::setProgressValue(const std::wstring& name, int value) {
  if (auto* progress = dynamic_cast<CProgressUI*>(required(*this, name))) progress->setValue(value);
}

// Returns false when the control is missing or is not a tab layout; otherwise it returns whatever
// selectItem answers.
bool WindowImplBase::selectTab(const std::wstring& name, int index) {
  auto* tab = dynamic_cast<CTabLayoutUI*>(required(*this, name));
  return tab && tab->selectItem(index);
}

void WindowImplBase::addFont(int id, const std::wstring& family, int size, bool bold, bool underline, bool italic) {
  paintManager_.addFont(id, family, size, bold, underline, italic);
}

void WindowImplBase::setDefaultFont(const std::wstring& family, int size, bool bold, bool underline, bool italic) {
  paintManager_.setDefaultFont(family, size, bold, underline, italic);
}

}  // namespace DuiLib
