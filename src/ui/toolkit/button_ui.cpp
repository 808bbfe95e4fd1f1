/*
 * Runs the button's mouse state machine and its state-dependent drawing. doEvent turns mouse
 * events into the hot, pushed and captured flags and calls activate on a release inside the
 * button. paintStatusImage and currentTextColor then choose the image and text colour from those
 * flags.
 */
#include "ui/toolkit/button_ui.h"

#include "ui/toolkit/attribute_text.h"

namespace DuiLib {

CButtonUI::CButtonUI() {
  cursor_ = CursorKind::Hand;
  textStyle_ = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

void* CButtonUI::getInterface(const std::wstring& name) {
  return name == L"Button" ? this : CLabelUI::getInterface(name);
}

bool CButtonUI::activate() {
  if (!isVisible() || !isEnabled()) return false;
  sendNotify(L"click");
  return true;
}

void CButtonUI::setNormalImage(const std::wstring& image) { normalImage_ = image; invalidate(); }
void CButtonUI::setHotImage(const std::wstring& image) { hotImage_ = image; invalidate(); }
void CButtonUI::setPushedImage(const std::wstring& image) { pushedImage_ = image; invalidate(); }
void CButtonUI::setDisabledImage(const std::wstring& image) { disabledImage_ = image; invalidate(); }

void CButtonUI::doEvent(TEventUI& event) {
  // A disabled button hands every event except MouseLeave to the label, so hot is still cleared
  // when the mouse leaves.
  if (!isEnabled() && event.type != UiEvent::MouseLeave) {
    CLabelUI::doEvent(event);
    return;
  }
  switch (event.type) {
    case UiEvent::MouseEnter:
      hot_ = true;
      invalidate();
      break;
    case UiEvent::MouseLeave:
      hot_ = false;
      invalidate();
      break;
    case UiEvent::ButtonDown:
    case UiEvent::DoubleClick:
      captured_ = true;
      pushed_ = true;
      invalidate();
      break;
    case UiEvent::MouseMove:
      // While the button holds the capture, pushed tracks whether the pointer is over it, and a
      // repaint happens only when that changes.
      if (captured_) {
        bool inside = rectContains(pos_, event.ptMouse);
        if (inside != pushed_) {
          pushed_ = inside;
          invalidate();
        }
      }
      break;
    case UiEvent::ButtonUp:
      if (captured_) {
        captured_ = false;
        const bool inside = rectContains(pos_, event.ptMouse);
        // The flags are cleared and the repaint is queued before activate runs, so the button is
        // left unpushed even if it is closed or rebuilt.
        pushed_ = false;
        invalidate();
        // activate() may close or rebuild the window: nothing follows it.
        if (inside) activate();
      }
      // ButtonUp is never handed to the label, whether the button was captured or not.
      return;
    default:
      CLabelUI::doEvent(event);
  }
}

void CButtonUI::paintStatusImage(cairo_t* cr) {
  // Disabled, pushed, hot and focused are tried in that order. Each falls through to the next when
  // drawing its image fails, ending at the normal image.
  if (!isEnabled() && drawImage(cr, disabledImage_)) return;
  if (pushed_ && drawImage(cr, pushedImage_)) return;
  if ((hot_ || pushed_) && drawImage(cr, hotImage_)) return;
  if (isFocused() && drawImage(cr, focusedImage_)) return;
  drawImage(cr, normalImage_);
}

UiColor CButtonUI::currentTextColor() const {
  // A colour of 0 means unset, so transparent black cannot serve as a hot or pushed text colour.
  if (isEnabled() && pushed_ && pushedTextColor_) return pushedTextColor_;
  if (isEnabled() && (hot_ || pushed_) && hotTextColor_) return hotTextColor_;
  return CLabelUI::currentTextColor();
}

bool CButtonUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  UiColor color;
  // A colour that fails to parse is not taken here; the attribute falls through to the label's
  // setAttribute and gets its answer.
  if (name == L"normalimage") setNormalImage(value);
  else if (name == L"hotimage") setHotImage(value);
  else if (name == L"pushedimage") setPushedImage(value);
  else if (name == L"disabledimage") setDisabledImage(value);
  else if (name == L"focusedimage") focusedImage_ = value;
  else if (name == L"hottextcolor" && parseColor(value, color)) hotTextColor_ = color;
  else if (name == L"pushedtextcolor" && parseColor(value, color)) pushedTextColor_ = color;
  else return CLabelUI::setAttribute(name, value);
  invalidate();
  return true;
}

}  // namespace DuiLib
