/*
 * Implements a label that keeps min_ <= value_ <= max_ and paints the filled share of its width.
 * The min and max setters re-run setValue so the current value is clamped into the new range;
 * setValue invalidates only when the value actually changes. paintStatusImage cuts the control
 * rectangle at the value's share of the width and draws the fore image into that part, or fills it
 * with the fore colour.
 */
#include "ui/toolkit/progress_ui.h"

#include <algorithm>

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/render_engine.h"

namespace DuiLib {

CProgressUI::CProgressUI() { textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

void* CProgressUI::getInterface(const std::wstring& name) {
  return name == L"Progress" ? this : CLabelUI::getInterface(name);
}

void CProgressUI::setMinValue(int value) {
  // Raising min above max pulls max up with it. For example, min 150 with max 100 gives min = max
  // = 150, and the value becomes 150.
  min_ = value;
  if (max_ < min_) max_ = min_;
  setValue(value_);
}

void CProgressUI::setMaxValue(int value) {
  max_ = std::max(value, min_);
  setValue(value_);
}

void CProgressUI::setValue(int value) {
  // The min and max setters pass the old value back in, relying on this clamp to move it into the
  // new range.
  value = std::clamp(value, min_, max_);
  if (value == value_) return;
  value_ = value;
  invalidate();
}

void CProgressUI::setForeImage(const std::wstring& image) {
  foreImage_ = image;
  invalidate();
}

bool CProgressUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  int n;
  UiColor color;
  if (name == L"min" && parseInt(value, n)) setMinValue(n);
  else if (name == L"max" && parseInt(value, n)) setMaxValue(n);
  else if (name == L"value" && parseInt(value, n)) setValue(n);
  else if (name == L"foreimage") setForeImage(value);
  else if (name == L"forecolor" && parseColor(value, color)) foreColor_ = color;
  else return CLabelUI::setAttribute(name, value);
  // This also repaints for forecolor, whose branch only stores the colour and does not invalidate
  // by itself.
  invalidate();
  return true;
}

void CProgressUI::paintStatusImage(cairo_t* cr) {
  // An empty range, or a value at min, draws no fill; this also keeps the division below from
  // dividing by zero.
  if (max_ <= min_ || value_ <= min_) return;
  const long width = rectWidth(pos_);
  // For example, width 200, range 0..100 and value 30 give 200*30/100 = 60 filled pixels from the
  // left edge.
  const long filled = width * (value_ - min_) / (max_ - min_);
  if (filled <= 0) return;
  RECT part{pos_.left, pos_.top, static_cast<LONG>(pos_.left + filled), pos_.bottom};
  if (!foreImage_.empty() && CRenderEngine::drawImage(cr, part, foreImage_)) return;
  // The fill colour is used when there is no fore image or drawImage fails; a foreColor_ of 0
  // means unset and picks the built-in colour.
  CRenderEngine::fillRect(cr, part, foreColor_ ? foreColor_ : 0xFF2F80ED, borderRound_);
}

}  // namespace DuiLib
