/*
 * Keeps a label's text style flags, padding, markup switch and auto width, and repaints or
 * re-measures when they change. With auto width on, the fixed width becomes the measured text
 * width plus left and right padding, recomputed on each of those changes and again at every size
 * estimate. Measuring needs a manager, so before one is set nothing is measured.
 */
#include "ui/toolkit/label_ui.h"

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "ui/toolkit/render_engine.h"

namespace DuiLib {

CLabelUI::CLabelUI() = default;

void* CLabelUI::getInterface(const std::wstring& name) {
  return name == L"Label" ? this : CControlUI::getInterface(name);
}

void CLabelUI::setText(const std::wstring& text) {
  CControlUI::setText(text);
  updateAutoWidth();
}

void CLabelUI::setTextStyle(unsigned style) {
  textStyle_ = style;
  invalidate();
}

void CLabelUI::setTextPadding(const RECT& rc) {
  textPadding_ = rc;
  updateAutoWidth();
  invalidate();
}

void CLabelUI::setShowHtml(bool on) {
  showHtml_ = on;
  updateAutoWidth();
  invalidate();
}

void CLabelUI::setAutoCalcWidth(bool on) {
  autoCalcWidth_ = on;
  updateAutoWidth();
}

SIZE CLabelUI::measureText(int maxWidth) const {
  return CRenderEngine::measureText(manager_, text_, font_, textStyle_, showHtml_, maxWidth);
}

void CLabelUI::updateAutoWidth() {
  if (!autoCalcWidth_ || !manager_) return;
  // Example: text measuring 60 wide with left padding 4 and right padding 6 gives a fixed width of
  // 70.
  SIZE size = measureText();
  setFixedWidth(size.cx + textPadding_.left + textPadding_.right);
}

void CLabelUI::setManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::setManager(manager, parent);
  updateAutoWidth();
}

SIZE CLabelUI::estimateSize(SIZE available) {
  // Fonts may have been registered after the text was set: measure again.
  if (autoCalcWidth_ && manager_) fixedWidth_ = measureText().cx + textPadding_.left + textPadding_.right;
  return CControlUI::estimateSize(available);
}

UiColor CLabelUI::currentTextColor() const {
  // The disabled colour is used only when it is set (non-zero); otherwise the label's own colour,
  // then the manager's default, then opaque black without a manager.
  if (!isEnabled() && disabledTextColor_) return disabledTextColor_;
  if (textColor_) return textColor_;
  return manager_ ? manager_->getDefaultTextColor() : 0xFF000000;
}

void CLabelUI::paintText(cairo_t* cr) {
  RECT rc{pos_.left + textPadding_.left, pos_.top + textPadding_.top, pos_.right - textPadding_.right,
          pos_.bottom - textPadding_.bottom};
  CRenderEngine::drawText(cr, manager_, rc, text_, currentTextColor(), font_, textStyle_, showHtml_);
}

bool CLabelUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  RECT rc;
  if (name == L"align") {
    // All three horizontal flags are cleared before one is set, so alignments never combine;
    // "left" adds nothing further.
    textStyle_ &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (value == L"center") textStyle_ |= DT_CENTER;
    else if (value == L"right") textStyle_ |= DT_RIGHT;
    else if (value != L"left") return false;
  } else if (name == L"valign") {
    textStyle_ &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
    if (value == L"vcenter" || value == L"center") textStyle_ |= DT_VCENTER;
    else if (value == L"bottom") textStyle_ |= DT_BOTTOM;
    else if (value != L"top") return false;
  } else if (name == L"multiline") {
    // One line and word wrap exclude each other: turning one on clears the other.
    if (parseBool(value)) textStyle_ = (textStyle_ & ~DT_SINGLELINE) | DT_WORDBREAK;
    else textStyle_ = (textStyle_ & ~DT_WORDBREAK) | DT_SINGLELINE;
  } else if (name == L"endellipsis") {
    if (parseBool(value)) textStyle_ |= DT_END_ELLIPSIS;
    else textStyle_ &= ~DT_END_ELLIPSIS;
  } else if (name == L"textpadding" && parseRect(value, rc)) {
    // A padding that does not parse falls through the chain to the base class, which then sees
    // "textpadding" itself.
    setTextPadding(rc);
  } else if (name == L"showhtml") {
    setShowHtml(parseBool(value));
  } else if (name == L"autocalcwidth") {
    setAutoCalcWidth(parseBool(value));
  } else {
    return CControlUI::setAttribute(name, value);
  }
  // Each attribute accepted here ends with a repaint and true, even where its setter already
  // invalidated.
  invalidate();
  return true;
}

}  // namespace DuiLib
