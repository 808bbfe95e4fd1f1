// Shows one child at a time (a page), filling the container less its inset.
// Selecting another page sends "tabselect" (wParam: new index, lParam: old).
#pragma once

#include "ui/toolkit/container_ui.h"

namespace DuiLib {

class CTabLayoutUI : public CContainerUI {
 public:
  std::wstring getClass() const override { return L"TabLayout"; }
  void* getInterface(const std::wstring& name) override;

  int getCurSel() const { return current_; }
  // Shows page `index`; false for an index that is not a page. Selecting the
  // page already shown changes nothing and sends nothing.
  bool selectItem(int index);
  bool selectItem(CControlUI* page);

  bool add(CControlUI* control) override;
  bool addAt(CControlUI* control, int index) override;
  bool remove(CControlUI* control) override;
  void removeAll() override;
  void setPos(RECT rc) override;
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;

 private:
  void showOnly(int index);
  int current_ = -1;
  int pendingSelection_ = -1;  // "selectedid" given before its page exists
};

}  // namespace DuiLib
