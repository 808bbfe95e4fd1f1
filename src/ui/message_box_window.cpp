/*
 * Implements the message box window: IMessageBox setters configure the layout controls, styled
 * buttons go into the bottom bar, and clicks and keys are routed to actions. A click on closebtn
 * runs the close action. A click on a selection button hides the box, runs that button's action
 * and closes with IDOK. Enter goes to the primary button and Escape to the close request. After
 * running a caller's action, each path checks the window handle again, since the action may have
 * destroyed the box.
 */
#include "ui/message_box_window.h"

#include "tasks/thread_check.h"
#include "ui/selection_ui.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "utility/log.h"

namespace msg {
namespace {

constexpr const wchar_t* kFace = L"微软雅黑";
constexpr const wchar_t* kPrimaryNormal = L"file='common9\\btn_sure_normal.png' corner='6,6,6,6'";
constexpr const wchar_t* kPrimaryHover = L"file='common9\\btn_sure_hover.png' corner='6,6,6,6'";
constexpr const wchar_t* kPrimaryPushed = L"file='common9\\btn_sure_pushed.png' corner='6,6,6,6'";
constexpr const wchar_t* kCancelNormal = L"file='common9\\btn_cancel_normal.png' corner='6,6,6,6'";
constexpr const wchar_t* kCancelHover = L"file='common9\\btn_cancel_hover.png' corner='6,6,6,6'";
constexpr const wchar_t* kCancelPushed = L"file='common9\\btn_cancel_pushed.png' corner='6,6,6,6'";

}  // namespace

// Two notification entries: clicks on closebtn, and clicks with an empty control name, each bound
// through `this` to a member handler.
MessageBoxWindow::MessageBoxWindow(std::wstring registryKey) : registryKey_(std::move(registryKey)) {
  addNotifyTable({
      {L"click", L"closebtn", [this](DuiLib::TNotifyUI& msg) { onCloseButton(msg); }},
      {L"click", L"", [this](DuiLib::TNotifyUI& msg) { onAnyClick(msg); }},
  });
}

void MessageBoxWindow::initWindow() {
  setDefaultFont(kFace, 12);
  // Fonts 0 to 3 are 12, 14, 16 and 18; font 1 (14) is the one buttons use and the one setContent
  // measures with.
  for (int id = 0; id <= 3; ++id) addFont(id, kFace, 12 + 2 * id);
}

void MessageBoxWindow::setIcon(const std::wstring& image) {
  UI_THREAD_CHECK();
  if (!image.empty()) {
    setControlAttribute(L"msgiconimage", L"bkimage", image);
    return;
  }
  // With no icon, the text label takes the full 340 width.
  showControl(L"msgiconimage", false);
  setControlAttribute(L"descriptlabel", L"width", L"340");
}

void MessageBoxWindow::setTitle(const std::wstring& title) {
  UI_THREAD_CHECK();
  setControlText(L"titlelabel", title);
}

void MessageBoxWindow::setContent(const std::wstring& content) {
  UI_THREAD_CHECK();
  setControlAttribute(L"descriptlabel", L"align", L"center");
  setControlAttribute(L"descriptlabel", L"valign", L"vcenter");
  setControlAttribute(L"descriptlabel", L"multiline", L"true");
  setControlAttribute(L"descriptlabel", L"showhtml", L"true");
  setControlText(L"descriptlabel", content);
  content_ = content;

  // Every 300 pixels of text in font 1 add a 20-pixel row.
  const int width = paintManager_.measureText(content, 1).cx;
  // Rows are whole multiples of kRowWidth: a 650-pixel text gives 650/300 = 2 rows, so the window
  // grows by 40 and rootLayout becomes 224. Text narrower than 300 pixels leaves the size
  // unchanged.
  const int rows = width / kRowWidth;
  if (rows < 1) return;
  RECT rc = getWindowRect();
  // Keeps the position and z-order; only the height changes.
  setWindowPos(0, rc.left, rc.top, DuiLib::rectWidth(rc), DuiLib::rectHeight(rc) + kRowHeight * rows,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (DuiLib::CControlUI* root = findControl(L"rootLayout")) root->setFixedHeight(kRootHeight + kRowHeight * rows);
}

void MessageBoxWindow::setCloseAction(std::function<void()> action) {
  UI_THREAD_CHECK();
  closeAction_ = std::move(action);
}

void MessageBoxWindow::addButton(const ButtonDesc& button) {
  UI_THREAD_CHECK();
  // insertButton either adds the new object to the bar or deletes it.
  insertButton(new CSelectionUI(button));
}

void MessageBoxWindow::addRemoteButton(const ButtonDesc& button) {
  UI_THREAD_CHECK();
  insertButton(new CSelectionUIRemote(button));
}

void MessageBoxWindow::insertButton(CSelectionUI* button) {
  auto* bar = findControl<DuiLib::CContainerUI>(L"bottombar");
  if (!bar) {
    VLOG(L"the message box has no button bar");
    // With no bar to own it, the button would leak, so it is deleted here.
    delete button;
    return;
  }
  button->setText(button->desc().text);
  button->setAttribute(L"height", L"32");
  button->setAttribute(L"valign", L"vcenter");
  button->setAttribute(L"textpadding", L"20,0,20,0");
  button->setAttribute(L"padding", L"10,0,10,0");
  button->setAttribute(L"font", L"1");
  // The width follows the text, but a button is never narrower than 108.
  button->setAttribute(L"minwidth", L"108");
  button->setAttribute(L"autocalcwidth", L"true");
  button->setAttribute(L"textcolor", L"#FFFFFFFF");
  const bool primary = button->desc().primary;
  // Primary buttons get the btn_sure images and all others the btn_cancel images.
  button->setNormalImage(primary ? kPrimaryNormal : kCancelNormal);
  button->setHotImage(primary ? kPrimaryHover : kCancelHover);
  button->setPushedImage(primary ? kPrimaryPushed : kCancelPushed);
  // Inserting before the last child places each new button ahead of the bar's trailing element, so
  // buttons keep their call order.
  bar->addAt(button, bar->getCount() - 1);
}

// Returns the first visible, enabled primary button in bar order. Children without the Selection
// interface return null from getInterface and are skipped.
CSelectionUI* MessageBoxWindow::primaryButton() const {
  auto* bar = findControl<DuiLib::CContainerUI>(L"bottombar");
  for (int i = 0; bar && i < bar->getCount(); ++i) {
    auto* button = static_cast<CSelectionUI*>(bar->getItemAt(i)->getInterface(L"Selection"));
    if (button && button->desc().primary && button->isVisible() && button->isEnabled()) return button;
  }
  return nullptr;
}

void MessageBoxWindow::onCloseButton(DuiLib::TNotifyUI& msg) {
  const HWND self = getHWND();
  if (closeAction_) {
    // The action is copied before the call, so it stays alive even if it replaces closeAction_ or
    // destroys the box.
    std::function<void()> action = closeAction_;
    action();
  }
  // The action may have destroyed the box (with its owner).
  if (CWindowWnd::fromHandle(self) == this) WindowImplBase::onClick(msg);
}

void MessageBoxWindow::onAnyClick(DuiLib::TNotifyUI& msg) {
  // The Selection interface marks buttons made by insertButton; any other sender, or no sender,
  // gets the base click handling.
  if (auto* button = msg.sender ? static_cast<CSelectionUI*>(msg.sender->getInterface(L"Selection")) : nullptr) {
    choose(button);
    return;
  }
  WindowImplBase::onClick(msg);
}

void MessageBoxWindow::choose(CSelectionUI* button) {
  const HWND self = getHWND();
  // The action is copied and the box hidden first, so the action runs with the box out of view,
  // and the copy survives if the box is destroyed.
  const std::function<void()> action = button->desc().action;
  showWindow(false);
  if (action) action();
  // Closes only if the handle still maps to this object after the action.
  if (CWindowWnd::fromHandle(self) == this) close(IDOK);
}

LRESULT MessageBoxWindow::handleCustomMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) {
  // Only key-downs are examined; all other messages pass on unhandled.
  if (message != WM_KEYDOWN) return 0;
  if (wParam == VK_RETURN) {
    handled = true;
    // Enter with no visible, enabled primary button is consumed and does nothing.
    if (CSelectionUI* button = primaryButton()) choose(button);
  } else if (wParam == VK_ESCAPE) {
    handled = true;
    onCloseRequest();  // as the close button
  }
  return 0;
}

std::set<std::wstring>& MessageBoxWindow::openContents() {
  // A function-local static, created on first use and shared by every box.
  static std::set<std::wstring> contents;
  return contents;
}

void MessageBoxWindow::onFinalMessage(HWND) {
  // Erases registryKey_ (the content given to showMessageBox), not content_, so the reservation is
  // freed even if setContent changed the text. The object then deletes itself.
  openContents().erase(registryKey_);
  delete this;
}

}  // namespace msg
