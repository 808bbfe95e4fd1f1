// A text: font by number, colour, horizontal and vertical placement, one
// line or wrapped, end ellipsis, text padding, and the label markup when
// "showhtml" is on (markup_text.h). With "autocalcwidth" the fixed width
// follows the text.
#pragma once

#include "ui/toolkit/control_ui.h"

namespace DuiLib {

class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  std::wstring getClass() const override { return L"Label"; }
  void* getInterface(const std::wstring& name) override;

  void setText(const std::wstring& text) override;
  unsigned getTextStyle() const { return textStyle_; }
  void setTextStyle(unsigned style);
  const RECT& getTextPadding() const { return textPadding_; }
  void setTextPadding(const RECT& rc);
  bool isShowHtml() const { return showHtml_; }
  void setShowHtml(bool on = true);
  bool isAutoCalcWidth() const { return autoCalcWidth_; }
  void setAutoCalcWidth(bool on);

  // The text's size in the label's font (markup applied when on).
  SIZE measureText(int maxWidth = 0) const;

  void setManager(CPaintManagerUI* manager, CControlUI* parent) override;
  // With "autocalcwidth" the width of the text in the window's fonts now.
  SIZE estimateSize(SIZE available) override;
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void paintText(cairo_t* cr) override;
  // The text colour for the current state.
  virtual UiColor currentTextColor() const;
  void updateAutoWidth();

  unsigned textStyle_ = DT_VCENTER | DT_SINGLELINE;
  RECT textPadding_{};
  bool showHtml_ = false;
  bool autoCalcWidth_ = false;
};

}  // namespace DuiLib
