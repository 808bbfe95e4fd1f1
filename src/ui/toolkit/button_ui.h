// A pressable label: images and text colours for the normal, hot (mouse
// over), pushed, focused and disabled states; a hand cursor; a click (press
// and release inside it with the left button) sends "click".
#pragma once

#include "ui/toolkit/label_ui.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  std::wstring getClass() const override { return L"Button"; }
  void* getInterface(const std::wstring& name) override;
  bool isInteractive() const override { return true; }

  // What a click does: sends "click". Options override it.
  virtual bool activate();

  void setNormalImage(const std::wstring& image);
  void setHotImage(const std::wstring& image);
  void setPushedImage(const std::wstring& image);
  void setDisabledImage(const std::wstring& image);
  bool isHot() const { return hot_; }
  bool isPushed() const { return pushed_; }

  void doEvent(TEventUI& event) override;
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void paintStatusImage(cairo_t* cr) override;
  UiColor currentTextColor() const override;

  std::wstring normalImage_, hotImage_, pushedImage_, disabledImage_, focusedImage_;
  UiColor hotTextColor_ = 0;
  UiColor pushedTextColor_ = 0;
  bool hot_ = false;
  bool pushed_ = false;    // the left button went down on it and is still down
  bool captured_ = false;
};

}  // namespace DuiLib
