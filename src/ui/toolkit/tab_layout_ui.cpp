/*
 * Keeps current_ as the index of the one visible child. Adding or removing pages adjusts it so the
 * same page stays shown where possible. pendingSelection_ holds a "selectedid" that arrived before
 * enough pages existed, and each add applies it until selectItem clears it. setPos places only the
 * current page, giving it the inner rectangle less its padding, or floating it.
 */
#include "ui/toolkit/tab_layout_ui.h"

#include <algorithm>

#include "ui/toolkit/attribute_text.h"

namespace DuiLib {

void* CTabLayoutUI::getInterface(const std::wstring& name) {
  return name == L"TabLayout" ? this : CContainerUI::getInterface(name);
}

void CTabLayoutUI::showOnly(int index) {
  // Every other child is hidden; an index of -1 hides them all.
  for (int i = 0; i < getCount(); ++i) items_[static_cast<size_t>(i)]->setVisible(i == index);
}

bool CTabLayoutUI::add(CControlUI* control) { return addAt(control, getCount()); }

bool CTabLayoutUI::addAt(CControlUI* control, int index) {
  if (!CContainerUI::addAt(control, index)) return false;
  const int at = getItemIndex(control);
  // For example, with selectedid 2 given first and then three pages added, current_ goes 0, 1, 2.
  if (pendingSelection_ >= 0) current_ = std::min(pendingSelection_, getCount() - 1);
  else if (current_ < 0) current_ = at;
  else if (at <= current_) ++current_;
  showOnly(current_);
  return true;
}

bool CTabLayoutUI::remove(CControlUI* control) {
  // The position is read before the child leaves the list.
  const int at = getItemIndex(control);
  if (!CContainerUI::remove(control)) return false;
  // Removing a page before the shown one, or the shown last page, moves current_ down; for
  // example, with three pages showing 2, removing 2 shows 1. If no pages remain, current_ becomes
  // -1.
  if (at < current_ || current_ >= getCount()) --current_;
  if (current_ < 0 && getCount() > 0) current_ = 0;
  showOnly(current_);
  return true;
}

void CTabLayoutUI::removeAll() {
  // Resetting current_ lets the next add select its own page.
  current_ = -1;
  CContainerUI::removeAll();
}

bool CTabLayoutUI::selectItem(int index) {
  if (index < 0 || index >= getCount()) return false;
  // The pending id is cleared here, so later adds no longer override the choice.
  pendingSelection_ = -1;
  if (index == current_) return true;
  const int old = current_;
  current_ = index;
  showOnly(current_);
  // Only the current page is positioned in setPos, so the newly shown page needs a layout pass.
  needUpdate();
  sendNotify(L"tabselect", static_cast<WPARAM>(current_), old);
  return true;
}

bool CTabLayoutUI::selectItem(CControlUI* page) { return selectItem(getItemIndex(page)); }

void CTabLayoutUI::setPos(RECT rc) {
  CControlUI::setPos(rc);
  CControlUI* page = getItemAt(current_);
  if (!page) return;
  if (page->isFloat()) {
    placeFloat(page);
    return;
  }
  const RECT inner = innerRect();
  const RECT& pad = page->getPadding();
  // For example, an inner rectangle of 0,0,200,100 and padding 5 on each side give 5,5,195,95.
  page->setPos(RECT{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom});
}

bool CTabLayoutUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  int n;
  if (name == L"selectedid" && parseInt(value, n)) {
    // Before the pages exist (the attribute comes first) it is remembered.
    if (n >= 0 && n < getCount()) selectItem(n);
    else if (n >= 0) pendingSelection_ = n;
    return true;
  }
  return CContainerUI::setAttribute(name, value);
}

}  // namespace DuiLib
