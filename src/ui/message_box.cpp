/*
 * Builds message boxes on MessageBoxWindow and enforces one box per content through the static
 * openContents registry. showMessageBox reserves the content before it creates the window, and the
 * window frees the content when it is destroyed.
 */
#include "ui/message_box.h"

#include "tasks/thread_check.h"
#include "ui/language_text.h"
#include "ui/message_box_window.h"
#include "utility/log.h"

namespace msg {
namespace {

constexpr UINT kBoxStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;  // 0x80880000
constexpr UINT kBoxExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;  // 0x88

}  // namespace

std::wstring iconImage(int kind) {
  // Kinds 0 to 2 share the notice picture. kIconNone and any other value give an empty name, which
  // setIcon treats as "hide the icon".
  if (kind >= 0 && kind <= 2) return L"common/msg_noice48.png";
  if (kind == kIconConfirm) return L"common/msg_ok48.png";
  return L"";
}

ButtonDesc confirmButton(std::function<void()> action) {
  // The button text comes from the text table, so it follows the loaded language bundle.
  return ButtonDesc{getLanguageText("confirm"), std::move(action), true};
}

ButtonDesc cancelButton() { return ButtonDesc{getLanguageText("cancel"), nullptr, false}; }

bool isMessageBoxOpen(const std::wstring& content) {
  return MessageBoxWindow::openContents().count(content) > 0;
}

IMessageBox* showMessageBox(HWND owner, int icon, const std::wstring& title, const std::wstring& content,
                            const std::vector<ButtonDesc>& buttons, std::function<void()> closeAction) {
  UI_THREAD_CHECK();
  // insert fails for content that is already registered, so a duplicate request returns null
  // without creating a window.
  if (!MessageBoxWindow::openContents().insert(content).second) return nullptr;
  auto* box = new MessageBoxWindow(content);
  if (!box->create(owner, L"", kBoxStyle, kBoxExStyle)) {
    VLOG(L"message box \"%ls\" could not be created", content.c_str());
    // On failure the reservation is undone and the box deleted here, because no window exists to
    // delete it.
    MessageBoxWindow::openContents().erase(content);
    delete box;
    return nullptr;
  }
  // The box is centred before its content is set, so setContent can then grow it downward from the
  // centred position.
  box->centerWindow();
  box->showWindow(true, true);
  box->setIcon(iconImage(icon));
  box->setTitle(title);
  box->setContent(content);
  if (closeAction) box->setCloseAction(std::move(closeAction));
  for (const ButtonDesc& button : buttons) box->addButton(button);
  return box;
}

}  // namespace msg
