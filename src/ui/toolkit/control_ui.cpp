/*
 * Implements the base control. Setters store a property, clamping sizes where needed, and then
 * either ask the window's paint manager for a new layout (needUpdate) or repaint the control's
 * rectangle (invalidate); without a manager both do nothing. Visibility and enabled state are
 * combined up the parent chain when read. Layout attributes arrive as name/value strings through
 * setAttribute, which parses the value and calls the matching typed setter. Painting runs
 * background colour, background image, status image, text, then border, so each later step draws
 * over the earlier ones.
 */
#include "ui/toolkit/control_ui.h"

#include <algorithm>

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "ui/toolkit/palette.h"
#include "ui/toolkit/render_engine.h"
#include "ui/toolkit/resources.h"

namespace DuiLib {
namespace {
// Sizes beyond this are typing errors of a layout; they would only overflow sums.
constexpr int kLargestSize = 100000;
// Keeps a size within 0..kLargestSize, e.g. -5 becomes 0 and 250000 becomes 100000.
int sanitizedSize(int v) { return std::clamp(v, 0, kLargestSize); }
}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // Reports the destruction to the window's manager while the object is still whole.
  if (manager_) manager_->controlGone(this);
}

void* CControlUI::getInterface(const std::wstring& name) { return name == L"Control" ? this : nullptr; }

void CControlUI::setManager(CPaintManagerUI* manager, CControlUI* parent) {
  manager_ = manager;
  parent_ = parent;
}

void CControlUI::setText(const std::wstring& text) {
  // The text is resolved before the comparison, so setting "@id" again when it resolves to the
  // current text causes no repaint.
  std::wstring resolved = TextTable::instance().resolve(text);
  if (resolved == text_) return;
  text_ = std::move(resolved);
  invalidate();
}

void CControlUI::setToolTip(const std::wstring& text) { tooltip_ = TextTable::instance().resolve(text); }

bool CControlUI::isVisible() const {
  // Walks parent_ up to the root, so a hidden ancestor hides this control even while its own flag
  // is true.
  for (const CControlUI* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void CControlUI::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Only hiding is reported to the manager. needUpdate is used rather than invalidate because
  // visibility changes the layout.
  if (!visible && manager_) manager_->controlHidden(this);
  needUpdate();
}

bool CControlUI::isEnabled() const {
  for (const CControlUI* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

void CControlUI::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Disabling is reported through the same manager call as hiding; enabling or disabling only
  // repaints, since the size does not change.
  if (!enabled && manager_) manager_->controlHidden(this);
  invalidate();
}

bool CControlUI::isFocused() const { return manager_ && manager_->getFocus() == this; }

void CControlUI::setFocus() {
  if (manager_) manager_->setFocus(this);
}

void CControlUI::setPos(RECT rc) {
  // An inverted rectangle collapses to zero width or height at its left or top edge, e.g. left 50
  // and right 30 gives right 50.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  if (rc == pos_) return;
  // Invalidates the old rectangle and then the new one, so the area the control leaves is
  // repainted as well.
  invalidate();
  pos_ = rc;
  invalidate();
}

void CControlUI::setFloat(bool f) {
  float_ = f;
  needUpdate();
}

void CControlUI::setFloatPos(const RECT& rc) {
  floatPos_ = rc;
  if (!float_) {
    // Without float a position gives the fixed size.
    fixedWidth_ = sanitizedSize(rc.right - rc.left);
    fixedHeight_ = sanitizedSize(rc.bottom - rc.top);
  }
  needUpdate();
}

void CControlUI::setPadding(const RECT& rc) {
  padding_ = rc;
  needUpdate();
}

void CControlUI::setFixedWidth(int cx) {
  fixedWidth_ = sanitizedSize(cx);
  // With float, the float rectangle keeps its left edge and takes the new width: left 20 and width
  // 80 give right 100.
  if (float_) floatPos_.right = floatPos_.left + fixedWidth_;
  needUpdate();
}

void CControlUI::setFixedHeight(int cy) {
  fixedHeight_ = sanitizedSize(cy);
  if (float_) floatPos_.bottom = floatPos_.top + fixedHeight_;
  needUpdate();
}

void CControlUI::setMinWidth(int cx) { minWidth_ = sanitizedSize(cx); needUpdate(); }
void CControlUI::setMaxWidth(int cx) { maxWidth_ = sanitizedSize(cx); needUpdate(); }
void CControlUI::setMinHeight(int cy) { minHeight_ = sanitizedSize(cy); needUpdate(); }
void CControlUI::setMaxHeight(int cy) { maxHeight_ = sanitizedSize(cy); needUpdate(); }

// The available size is ignored; 0 in either dimension means any size.
SIZE CControlUI::estimateSize(SIZE) { return SIZE{fixedWidth_, fixedHeight_}; }

void CControlUI::setBkColor(UiColor color) { bkColor_ = color; invalidate(); }

bool CControlUI::setBkColorIndex(int index) {
  UiColor color;
  // On failure the colour is unchanged and false is returned.
  if (!Palette::color(index, color)) return false;
  setBkColor(color);
  return true;
}

void CControlUI::setBkImage(const std::wstring& image) {
  ImageCache::instance().forgetOutsideFile(image);
  bkImage_ = image;
  invalidate();
}
void CControlUI::setTextColor(UiColor color) { textColor_ = color; invalidate(); }
void CControlUI::setDisabledTextColor(UiColor color) { disabledTextColor_ = color; invalidate(); }
void CControlUI::setFont(int index) { font_ = index; invalidate(); }
void CControlUI::setBorderColor(UiColor color) { borderColor_ = color; invalidate(); }
void CControlUI::setBorderSize(int size) { borderSize_ = std::max(0, size); invalidate(); }
void CControlUI::setBorderRound(SIZE round) { borderRound_ = round; invalidate(); }

bool CControlUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  RECT rc;
  SIZE sz;
  UiColor color;
  int n;
  // Each parsing branch calls its setter only when the value parses. Otherwise the chain falls
  // through to the final else and returns false. bkcolorIndex returns the palette lookup's result
  // instead of true.
  if (name == L"name") setName(value);
  else if (name == L"text") setText(value);
  else if (name == L"tooltip") setToolTip(value);
  else if (name == L"pos" && parseRect(value, rc)) setFloatPos(rc);
  else if (name == L"float") setFloat(parseBool(value));
  else if (name == L"padding" && parseRect(value, rc)) setPadding(rc);
  else if (name == L"width" && parseInt(value, n)) setFixedWidth(n);
  else if (name == L"height" && parseInt(value, n)) setFixedHeight(n);
  else if (name == L"minwidth" && parseInt(value, n)) setMinWidth(n);
  else if (name == L"minheight" && parseInt(value, n)) setMinHeight(n);
  else if (name == L"maxwidth" && parseInt(value, n)) setMaxWidth(n);
  else if (name == L"maxheight" && parseInt(value, n)) setMaxHeight(n);
  else if (name == L"visible") setVisible(parseBool(value));
  else if (name == L"enabled") setEnabled(parseBool(value));
  else if (name == L"mouse") setMouseEnabled(parseBool(value));
  else if (name == L"font" && parseInt(value, n)) setFont(n);
  else if (name == L"textcolor" && parseColor(value, color)) setTextColor(color);
  else if (name == L"disabledtextcolor" && parseColor(value, color)) setDisabledTextColor(color);
  else if (name == L"bkcolor" && parseColor(value, color)) setBkColor(color);
  else if (name == L"bkcolorIndex" && parseInt(value, n)) return setBkColorIndex(n);
  else if (name == L"bkimage") setBkImage(value);
  else if (name == L"bordercolor" && parseColor(value, color)) setBorderColor(color);
  else if (name == L"bordersize" && parseInt(value, n)) setBorderSize(n);
  else if (name == L"borderround" && parseSize(value, sz)) setBorderRound(sz);
  else if (name == L"cursor") {
    // An unknown cursor value returns false and leaves the cursor unchanged.
    if (value == L"hand") cursor_ = CursorKind::Hand;
    else if (value == L"ibeam") cursor_ = CursorKind::IBeam;
    else if (value == L"arrow") cursor_ = CursorKind::Arrow;
    else return false;
  } else {
    return false;
  }
  return true;
}

// Only this control's own name is checked here.
CControlUI* CControlUI::findControl(const std::wstring& name) { return name_ == name ? this : nullptr; }

CControlUI* CControlUI::findControlAt(POINT pt) {
  // Only the control's own visible flag is checked, not its ancestors'.
  if (!visible_ || !mouseEnabled_ || !rectContains(pos_, pt)) return nullptr;
  return this;
}

void CControlUI::doPaint(cairo_t* cr, const RECT& dirty) {
  // Skips all painting when the control does not overlap the dirty rectangle.
  if (rectEmpty(intersectRect(pos_, dirty))) return;
  paintBkColor(cr);
  paintBkImage(cr);
  paintStatusImage(cr);
  paintText(cr);
  paintBorder(cr);
}

void CControlUI::doEvent(TEventUI& event) {
  // Repaints so the control's look follows focus changes.
  if (event.type == UiEvent::SetFocus || event.type == UiEvent::KillFocus) invalidate();
}

// Without a manager no timer is set and false is returned; the same holds for killTimer.
bool CControlUI::setTimer(UINT id, UINT intervalMs) { return manager_ && manager_->setTimer(this, id, intervalMs); }
bool CControlUI::killTimer(UINT id) { return manager_ && manager_->killTimer(this, id); }

void CControlUI::needUpdate() {
  if (manager_) manager_->needUpdate();
}

void CControlUI::invalidate() {
  // An empty rectangle, as before the first layout, requests no repaint.
  if (manager_ && !rectEmpty(pos_)) manager_->invalidate(pos_);
}

void CControlUI::paintBkColor(cairo_t* cr) { CRenderEngine::fillRect(cr, pos_, bkColor_, borderRound_); }

void CControlUI::paintBkImage(cairo_t* cr) {
  if (!bkImage_.empty()) drawImage(cr, bkImage_);
}

void CControlUI::paintBorder(cairo_t* cr) { CRenderEngine::drawBorder(cr, pos_, borderColor_, borderSize_, borderRound_); }

bool CControlUI::drawImage(cairo_t* cr, const std::wstring& image) {
  // An empty image name draws nothing and returns false.
  return !image.empty() && CRenderEngine::drawImage(cr, pos_, image);
}

void CControlUI::sendNotify(const std::wstring& type, WPARAM wParam, LPARAM lParam) {
  if (manager_) manager_->sendNotify(this, type, wParam, lParam);
}

}  // namespace DuiLib
