// The installer's one message box: non-modal, one per content text. The
// caller goes on at once; the user's choice arrives as the chosen button's
// action, or as the closing action when the box is closed by its close
// button (or Escape, or the window manager's close), on the UI thread.
//
//   msg::showMessageBox(mainWindow, msg::kIconNotice, L"提示", L"正在安装模拟器，请不要退出",
//                       {{L"好的", nullptr, true}});
//
// A request whose content is already shown by an open box is dropped. Enter
// presses the box's primary button. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_constants.h"

namespace msg {

// Icon kinds: 0, 1 and 2 the notice icon, 3 the confirmation icon; any
// other kind shows none.
constexpr int kIconNotice = 0;
constexpr int kIconConfirm = 3;
constexpr int kIconNone = -1;
// The picture of an icon kind (skin-relative), empty for none.
std::wstring iconImage(int kind);

// What a caller passes for each button.
struct ButtonDesc {
  std::wstring text;
  std::function<void()> action;  // may be empty: the button only closes the box
  bool primary = false;
};
// "确定" (the table's "confirm"), primary, with the given action.
ButtonDesc confirmButton(std::function<void()> action = nullptr);
// "取消" (the table's "cancel"), not primary, without action.
ButtonDesc cancelButton();

// What a message box offers its creator, in this order.
class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  // A picture for "msgiconimage"; empty hides it and gives the text the
  // whole width (340).
  virtual void setIcon(const std::wstring& image) = 0;
  virtual void setTitle(const std::wstring& title) = 0;
  // The text (markup allowed), centred; a long text makes the box taller.
  virtual void setContent(const std::wstring& content) = 0;
  // Replaces what the close button does besides closing.
  virtual void setCloseAction(std::function<void()> action) = 0;
  virtual void addButton(const ButtonDesc& button) = 0;
  virtual void addRemoteButton(const ButtonDesc& button) = 0;
};

// Opens a box owned by `owner` (0: none) with the buttons in display order,
// or does nothing when a box with the same content is open. Returns the new
// box, or null when none was opened.
IMessageBox* showMessageBox(HWND owner, int icon, const std::wstring& title, const std::wstring& content,
                            const std::vector<ButtonDesc>& buttons, std::function<void()> closeAction = nullptr);

// Whether a box with this content is open.
bool isMessageBoxOpen(const std::wstring& content);

}  // namespace msg
