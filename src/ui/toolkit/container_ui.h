// A control that holds controls. The plain container stacks its children
// over each other, each filling it less the inset (a child with a fixed size
// sits at the top-left); floating children are placed by their float
// position relative to the container's top-left. The container owns its
// children and deletes them.
#pragma once

#include <vector>

#include "ui/toolkit/control_ui.h"
#include "ui/toolkit/linear_layout.h"

namespace DuiLib {

class CContainerUI : public CControlUI {
 public:
  CContainerUI() = default;
  ~CContainerUI() override;

  std::wstring getClass() const override { return L"Container"; }
  void* getInterface(const std::wstring& name) override;

  int getCount() const { return static_cast<int>(items_.size()); }
  CControlUI* getItemAt(int index) const;
  int getItemIndex(CControlUI* control) const;  // -1 when not a child
  // Takes ownership; false (and the control deleted) for null.
  virtual bool add(CControlUI* control);
  // Inserts before `index` (clamped to the end).
  virtual bool addAt(CControlUI* control, int index);
  // Deletes the child; false when it is not a child.
  virtual bool remove(CControlUI* control);
  virtual void removeAll();

  const RECT& getInset() const { return inset_; }
  void setInset(const RECT& rc);
  int getChildPadding() const { return childPadding_; }
  void setChildPadding(int padding);

  void setManager(CPaintManagerUI* manager, CControlUI* parent) override;
  void setPos(RECT rc) override;
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;
  CControlUI* findControl(const std::wstring& name) override;
  CControlUI* findControlAt(POINT pt) override;
  void doPaint(cairo_t* cr, const RECT& dirty) override;

 protected:
  // The inner rectangle: the position less the inset.
  RECT innerRect() const;
  // Places a floating child by its float position.
  void placeFloat(CControlUI* child);
  // The vertical and horizontal layouts' placement: floating children by
  // their float position, the others one after the other along `axis`.
  void placeInLine(LayoutAxis axis);

  std::vector<CControlUI*> items_;
  RECT inset_{};
  int childPadding_ = 0;
};

}  // namespace DuiLib
