// A one-line text box. A native edit box of the window host lies over the
// control (with the GTK host a GtkEntry: input methods, selection and the
// clipboard work as everywhere on the desktop); the control paints the
// background and border, and the text where the native box does not.
// Focus changes send "setfocus" and "killfocus"; typing sends "textchanged".
#pragma once

#include <memory>

#include "ui/toolkit/label_ui.h"
#include "ui/toolkit/window_host.h"

namespace DuiLib {

class CEditUI : public CLabelUI, private INativeEditEvents {
 public:
  CEditUI();
  ~CEditUI() override;
  std::wstring getClass() const override { return L"Edit"; }
  void* getInterface(const std::wstring& name) override;
  bool isInteractive() const override { return true; }

  void setText(const std::wstring& text) override;
  void setMaxChar(int count);
  int getMaxChar() const { return maxChar_; }
  void setReadOnly(bool readOnly);
  bool isReadOnly() const { return readOnly_; }
  void setPasswordMode(bool on);
  void setNativeEditBkColor(UiColor color);

  void setManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void setPos(RECT rc) override;
  void setEnabled(bool enabled = true) override;
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;
  void doEvent(TEventUI& event) override;
  // Lays the native box over the control again (the manager calls it after
  // each layout, as a parent's visibility may have changed).
  void updateNative();

 protected:
  void paintText(cairo_t* cr) override;

 private:
  void onNativeTextChanged(const std::wstring& text) override;
  void onNativeFocus(bool gained) override;
  NativeEditStyle nativeStyle() const;

  std::unique_ptr<INativeEdit> native_;
  int maxChar_ = 255;
  bool readOnly_ = false;
  bool password_ = false;
  UiColor nativeBkColor_ = 0;
};

}  // namespace DuiLib
