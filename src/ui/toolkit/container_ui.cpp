/*
 * Keeps an ordered list of child controls that it owns, and lays out, hit-tests and paints them in
 * that order. Adding a child gives it the container's paint manager and then tells the manager
 * about it; removing a child deletes it at once. setPos stacks the children inside the inner
 * rectangle, while placeInLine passes the non-floating children to layoutLine along an axis. In
 * both cases floating children are placed from the container's top-left.
 */
#include "ui/toolkit/container_ui.h"

#include <algorithm>

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/paint_manager_ui.h"

namespace DuiLib {

CContainerUI::~CContainerUI() {
  for (CControlUI* c : items_) delete c;
}

void* CContainerUI::getInterface(const std::wstring& name) {
  return name == L"Container" ? this : CControlUI::getInterface(name);
}

CControlUI* CContainerUI::getItemAt(int index) const {
  // An index out of range gives null.
  return index >= 0 && index < getCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

int CContainerUI::getItemIndex(CControlUI* control) const {
  auto it = std::find(items_.begin(), items_.end(), control);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool CContainerUI::add(CControlUI* control) { return addAt(control, getCount()); }

bool CContainerUI::addAt(CControlUI* control, int index) {
  if (!control) return false;
  // An index out of range is clamped: -3 inserts first and 99 appends.
  index = std::clamp(index, 0, getCount());
  items_.insert(items_.begin() + index, control);
  // The child takes this container's manager, which may be null, before the manager is told of it.
  control->setManager(manager_, this);
  if (manager_) manager_->controlAdded(control);
  needUpdate();
  return true;
}

bool CContainerUI::remove(CControlUI* control) {
  auto it = std::find(items_.begin(), items_.end(), control);
  if (it == items_.end()) return false;
  items_.erase(it);
  // The child is deleted rather than handed back, so the caller's pointer dangles afterwards.
  delete control;
  needUpdate();
  return true;
}

void CContainerUI::removeAll() {
  std::vector<CControlUI*> items;
  // The swap empties items_ before any child is deleted, so during the deletions the container
  // already has no children.
  items.swap(items_);
  for (CControlUI* c : items) delete c;
  needUpdate();
}

void CContainerUI::setInset(const RECT& rc) {
  inset_ = rc;
  needUpdate();
}

void CContainerUI::setChildPadding(int padding) {
  // Negative padding becomes 0.
  childPadding_ = std::max(0, padding);
  needUpdate();
}

void CContainerUI::setManager(CPaintManagerUI* manager, CControlUI* parent) {
  CControlUI::setManager(manager, parent);
  for (CControlUI* c : items_) c->setManager(manager, this);
}

RECT CContainerUI::innerRect() const {
  RECT rc{pos_.left + inset_.left, pos_.top + inset_.top, pos_.right - inset_.right, pos_.bottom - inset_.bottom};
  // An inset wider than the position collapses the rectangle instead of inverting it. For example,
  // a container 10 wide with an inset of 8 on each side gets a width of 0.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

void CContainerUI::placeFloat(CControlUI* child) {
  const RECT& f = child->getFloatPos();
  // A fixed width or height overrides the size of the float rectangle.
  LONG width = child->getFixedWidth() ? child->getFixedWidth() : f.right - f.left;
  LONG height = child->getFixedHeight() ? child->getFixedHeight() : f.bottom - f.top;
  child->setPos(RECT{pos_.left + f.left, pos_.top + f.top, pos_.left + f.left + width, pos_.top + f.top + height});
}

void CContainerUI::placeInLine(LayoutAxis axis) {
  std::vector<CControlUI*> flow;
  for (CControlUI* child : items_) {
    // Hidden children are neither placed nor given space.
    if (!child->isOwnVisible()) continue;
    if (child->isFloat()) placeFloat(child);
    else flow.push_back(child);
  }
  layoutLine(axis, innerRect(), childPadding_, flow);
}

void CContainerUI::setPos(RECT rc) {
  CControlUI::setPos(rc);
  const RECT inner = innerRect();
  for (CControlUI* child : items_) {
    if (!child->isOwnVisible()) continue;
    if (child->isFloat()) {
      placeFloat(child);
      continue;
    }
    const RECT& pad = child->getPadding();
    RECT area{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom};
    // Each child is offered its padded area. A positive wish shrinks the area from the top-left
    // but never grows it, and 0 keeps the full area. For example, in a 200-wide area a wish of 50
    // gives 50 and a wish of 300 gives 200.
    SIZE want = child->estimateSize(SIZE{rectWidth(area), rectHeight(area)});
    if (want.cx > 0) area.right = area.left + std::min<LONG>(want.cx, std::max<LONG>(0, rectWidth(area)));
    if (want.cy > 0) area.bottom = area.top + std::min<LONG>(want.cy, std::max<LONG>(0, rectHeight(area)));
    child->setPos(area);
  }
}

bool CContainerUI::setAttribute(const std::wstring& name, const std::wstring& value) {
  RECT rc;
  int n;
  if (name == L"inset" && parseRect(value, rc)) setInset(rc);
  else if (name == L"childpadding" && parseInt(value, n)) setChildPadding(n);
  else return CControlUI::setAttribute(name, value);
  return true;
}

CControlUI* CContainerUI::findControl(const std::wstring& name) {
  // The container's own name is checked first, then its children depth-first in list order.
  if (CControlUI* self = CControlUI::findControl(name)) return self;
  for (CControlUI* c : items_) {
    if (CControlUI* found = c->findControl(name)) return found;
  }
  return nullptr;
}

CControlUI* CContainerUI::findControlAt(POINT pt) {
  if (!visible_ || !rectContains(pos_, pt)) return nullptr;
  // Later children are painted over earlier ones: they are hit first.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (CControlUI* hit = (*it)->findControlAt(pt)) return hit;
  }
  // A point over the container but over none of its children hits the container only when it takes
  // the mouse.
  return mouseEnabled_ ? this : nullptr;
}

void CContainerUI::doPaint(cairo_t* cr, const RECT& dirty) {
  if (rectEmpty(intersectRect(pos_, dirty))) return;
  CControlUI::doPaint(cr, dirty);
  cairo_save(cr);
  // Children are clipped to the container while they paint, and cairo_restore removes the clip
  // afterwards.
  cairo_rectangle(cr, pos_.left, pos_.top, rectWidth(pos_), rectHeight(pos_));
  cairo_clip(cr);
  for (CControlUI* c : items_) {
    if (c->isOwnVisible()) c->doPaint(cr, dirty);
  }
  cairo_restore(cr);
}

}  // namespace DuiLib
