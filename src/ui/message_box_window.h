// The message box window behind msg::showMessageBox: a layered dialog with a
// title, an optional icon, a centred text and up to a few buttons between
// the two spacers of its bottom bar. It closes when a button is pressed
// (after the button's action), or by its close button (after the closing
// action), and deletes itself when it is gone; its content is then free for
// a new box. Enter presses the primary button, Escape the close button.
// UI thread only.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "ui/message_box.h"
#include "ui/toolkit/window_impl_base.h"

namespace msg {

class CSelectionUI;

class MessageBoxWindow : public DuiLib::WindowImplBase, public IMessageBox {
 public:
  static constexpr const wchar_t* kLayout = L"common/xml_messagebox_noicon.xml";
  static constexpr const wchar_t* kClassName = L"MessageBoxWindow";
  // The text width (in font 1) that adds one 20-pixel row to the box.
  static constexpr int kRowWidth = 300;
  static constexpr int kRowHeight = 20;
  static constexpr int kRootHeight = 184;

  // `registryKey` is the content under which the box is registered as open;
  // it is freed when the box is destroyed.
  explicit MessageBoxWindow(std::wstring registryKey);

  // IMessageBox
  void setIcon(const std::wstring& image) override;
  void setTitle(const std::wstring& title) override;
  void setContent(const std::wstring& content) override;
  void setCloseAction(std::function<void()> action) override;
  void addButton(const ButtonDesc& button) override;
  void addRemoteButton(const ButtonDesc& button) override;

  const std::wstring& content() const { return content_; }

  // The contents of the boxes that are open (the open-box registry).
  static std::set<std::wstring>& openContents();

 protected:
  std::wstring getSkinFile() const override { return kLayout; }
  std::wstring getWindowClassName() const override { return kClassName; }
  UINT getClassStyle() const override { return CS_VREDRAW | CS_HREDRAW; }
  void initWindow() override;
  LRESULT handleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void onFinalMessage(HWND hwnd) override;

 private:
  void onCloseButton(DuiLib::TNotifyUI& msg);
  void onAnyClick(DuiLib::TNotifyUI& msg);
  void choose(CSelectionUI* button);
  void insertButton(CSelectionUI* button);
  CSelectionUI* primaryButton() const;

  std::wstring registryKey_;
  std::wstring content_;
  std::function<void()> closeAction_;
};

}  // namespace msg
