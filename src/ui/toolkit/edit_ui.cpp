/*
 * Implements the text box by keeping a native edit box from the window's manager in step with the
 * control. setManager creates and registers the native box, setters push a fresh NativeEditStyle
 * or text to it, and setPos and updateNative place it over the control's rectangle inside the text
 * padding. Changes from the native side arrive through onNativeTextChanged and onNativeFocus and
 * are mirrored into text_ and the manager's focus.
 */
#include "ui/toolkit/edit_ui.h"

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/font_info.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "ui/toolkit/render_engine.h"

namespace DuiLib {

CEditUI::CEditUI() {
  cursor_ = CursorKind::IBeam;
  textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
}

CEditUI::~CEditUI() {
  // Unregisters the control before native_ is destroyed with the object.
  if (manager_) manager_->removeNativeControl(this);
}

void* CEditUI::getInterface(const std::wstring& name) {
  return name == L"Edit" ? this : CLabelUI::getInterface(name);
}

NativeEditStyle CEditUI::nativeStyle() const {
  NativeEditStyle s;
  // Without a manager or a known font, the native box gets the family list for an empty name and
  // the style's default size.
  if (const TFontInfo* f = manager_ ? manager_->getFont(font_) : nullptr) {
    s.fontSize = f->size();
    s.fontFamilies = pangoFamilyList(f->family());
  } else {
    s.fontFamilies = pangoFamilyList(L"");
  }
  // A zero colour means unset. Text falls back to the manager's default colour, or to a fixed
  // colour without a manager; a zero nativeBkColor_ falls back to bkColor_.
  s.textColor = textColor_ ? textColor_ : (manager_ ? manager_->getDefaultTextColor() : 0xFF000000);
  s.backgroundColor = nativeBkColor_ ? nativeBkColor_ : bkColor_;
  s.password = password_;
  s.readOnly = readOnly_;
  s.maxChars = maxChar_;
  return s;
}

void CEditUI::setManager(CPaintManagerUI* manager, CControlUI* parent) {
  // Moving to another window drops the old native box; joining the same manager again keeps it.
  if (manager_ && manager_ != manager) {
    manager_->removeNativeControl(this);
    native_.reset();
  }
  CLabelUI::setManager(manager, parent);
  // The native box is created once per manager and gets its style and text before it is
  // registered. If creation returns null, the control paints its text itself.
  if (manager_ && !native_) {
    native_ = manager_->createNativeEdit(this);
    if (native_) {
      native_->setStyle(nativeStyle());
      native_->setText(text_);
      manager_->addNativeControl(this);
    }
  }
}

void CEditUI::updateNative() {
  if (!native_) return;
  // The box is hidden when the control or any ancestor is hidden, or when its rectangle is empty.
  const bool shown = isVisible() && !rectEmpty(pos_);
  if (shown) {
    native_->setRect(RECT{pos_.left + textPadding_.left, pos_.top + textPadding_.top, pos_.right - textPadding_.right,
                          pos_.bottom - textPadding_.bottom});
  }
  native_->setVisible(shown);
  native_->setEnabled(isEnabled());
}

void CEditUI::setPos(RECT rc) {
  CLabelUI::setPos(rc);
  updateNative();
}

void CEditUI::setEnabled(bool enabled) {
  CLabelUI::setEnabled(enabled);
  if (native_) native_->setEnabled(isEnabled());
}

void CEditUI::setText(const std::wstring& text) {
  CLabelUI::setText(text);
  // Compares first, so the native box is not set again with the text it already holds.
  if (native_ && native_->getText() != text_) native_->setText(text_);
}

void CEditUI::setMaxChar(int count) {
  maxChar_ = std::max(0, count);
  if (native_) native_->setStyle(nativeStyle());
}

void CEditUI::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (native_) native_->setStyle(nativeStyle());
}

void CEditUI::setPasswordMode(bool on) {
  password_ = on;
  if (native_) native_->setStyle(nativeStyle());
  invalidate();
}

void CEditUI::setNativeEditBkColor(UiColor color) {
  nativeBkColor_ = color;
  if (native_) native_->setStyle(nativeStyle());
}

bool CEditUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  int n;
  UiColor color;
  if (name == L"maxchar" && parseInt(value, n)) setMaxChar(n);
  else if (name == L"readonly") setReadOnly(parseBool(value));
  else if (name == L"password") setPasswordMode(parseBool(value));
  else if (name == L"nativebkcolor" && parseColor(value, color)) setNativeEditBkColor(color);
  else if (!CLabelUI::setAttribute(name, value)) return false;
  // These base attributes feed nativeStyle, so the native box is restyled after the label has
  // accepted them.
  if (native_ && (name == L"font" || name == L"textcolor" || name == L"bkcolor")) native_->setStyle(nativeStyle());
  return true;
}

void CEditUI::doEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::ButtonDown:
    case UiEvent::DoubleClick:
      if (isEnabled()) {
        setFocus();
        // A press focuses both the manager and the native box. A disabled edit still consumes the
        // press.
        if (native_) native_->focus();
      }
      return;
    case UiEvent::SetFocus:
      invalidate();
      sendNotify(L"setfocus");
      return;
    case UiEvent::KillFocus:
      if (native_) native_->blur();
      invalidate();
      sendNotify(L"killfocus");
      return;
    default:
      CLabelUI::doEvent(event);
  }
}

void CEditUI::paintText(cairo_t* cr) {
  if (native_ && native_->paintsText() && isVisible()) return;
  if (!password_) {
    CLabelUI::paintText(cr);
    return;
  }
  // One dot per character of text_, e.g. "abc" gives three dots.
  std::wstring dots(text_.size(), L'\u25CF');
  RECT rc{pos_.left + textPadding_.left, pos_.top + textPadding_.top, pos_.right - textPadding_.right,
          pos_.bottom - textPadding_.bottom};
  CRenderEngine::drawText(cr, manager_, rc, dots, currentTextColor(), font_, textStyle_, false);
}

void CEditUI::onNativeTextChanged(const std::wstring& text) {
  // Writes text_ directly rather than through setText, so the native box is not set again and no
  // text-table lookup happens.
  if (text == text_) return;
  text_ = text;
  invalidate();
  sendNotify(L"textchanged");
}

void CEditUI::onNativeFocus(bool gained) {
  if (!manager_) return;
  if (gained) manager_->setFocus(this);
  else if (manager_->getFocus() == this) manager_->setFocus(nullptr);
}

}  // namespace DuiLib
