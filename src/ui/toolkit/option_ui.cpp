/*
 * Keeps a button's selected state and, for options that share a group name, keeps at most one
 * option of that group selected through the paint manager's group lists. Joining and leaving a
 * group follow the group name and the manager the option is attached to, so the manager never
 * keeps a pointer to a deleted option. A click sends "click" first and then changes the state, and
 * that change sends "selectchanged". Painting and text color switch to the selected images and
 * color while the option is selected.
 */
#include "ui/toolkit/option_ui.h"

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/paint_manager_ui.h"

namespace DuiLib {

COptionUI::~COptionUI() {
  // Leaves the manager's group list so the manager is not left holding a pointer to this deleted
  // option.
  if (manager_ && !group_.empty()) manager_->removeOptionGroup(group_, this);
}

void* COptionUI::getInterface(const std::wstring& name) {
  return name == L"Option" ? this : CButtonUI::getInterface(name);
}

void COptionUI::setGroup(const std::wstring& group) {
  if (manager_ && !group_.empty()) manager_->removeOptionGroup(group_, this);
  group_ = group;
  if (manager_ && !group_.empty()) manager_->addOptionGroup(group_, this);
}

void COptionUI::setManager(CPaintManagerUI* manager, CControlUI* parent) {
  // Only a change of manager needs the old group entry removed; re-attaching to the same manager
  // is harmless because addOptionGroup skips duplicates.
  if (manager_ && manager_ != manager && !group_.empty()) manager_->removeOptionGroup(group_, this);
  CButtonUI::setManager(manager, parent);
  if (manager_ && !group_.empty()) manager_->addOptionGroup(group_, this);
}

void COptionUI::setSelected(bool selected, bool sendNotifyOnChange) {
  if (selected_ == selected) return;
  selected_ = selected;
  // selected_ is set before the loop, so the recursive calls on the others only deselect them and
  // never come back here. getOptionGroup returns a copy, so a listener that changes groups during
  // the notifications does not disturb this loop.
  if (selected_ && manager_ && !group_.empty()) {
    for (COptionUI* other : manager_->getOptionGroup(group_)) {
      if (other != this) other->setSelected(false, sendNotifyOnChange);
    }
  }
  invalidate();
  if (sendNotifyOnChange) sendNotify(L"selectchanged");
}

bool COptionUI::activate() {
  if (!isVisible() || !isEnabled()) return false;
  // The click first, as for every button; then the state change.
  sendNotify(L"click");
  // In a group a click on an already selected option changes nothing and sends no "selectchanged";
  // without a group each click flips the state.
  if (!group_.empty()) setSelected(true);
  else setSelected(!selected_);
  return true;
}

void COptionUI::paintStatusImage(cairo_t* cr) {
  if (selected_) {
    // Each step falls through to the next one when drawImage answers false, and finally to the
    // button's own images.
    if (!isEnabled() && drawImage(cr, disabledImage_)) return;
    if ((hot_ || pushed_) && drawImage(cr, selectedHotImage_)) return;
    if (drawImage(cr, selectedImage_)) return;
  }
  CButtonUI::paintStatusImage(cr);
}

UiColor COptionUI::currentTextColor() const {
  // A selectedTextColor_ of 0 means none was set, so the button's color is used.
  if (selected_ && isEnabled() && selectedTextColor_) return selectedTextColor_;
  return CButtonUI::currentTextColor();
}

bool COptionUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  UiColor color;
  if (name == L"selected") setSelected(parseBool(value), false);
  else if (name == L"group") setGroup(value);
  else if (name == L"selectedimage") selectedImage_ = value;
  else if (name == L"selectedhotimage") selectedHotImage_ = value;
  else if (name == L"selectedtextcolor" && parseColor(value, color)) selectedTextColor_ = color;
  else return CButtonUI::setAttribute(name, value);
  invalidate();
  return true;
}

}  // namespace DuiLib
