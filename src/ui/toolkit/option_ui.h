// A button with a selected state (a check box, or a radio button when it
// has a group: selecting one option of a group clears the others). A click
// selects (in a group) or toggles (without one), then sends "click"; every
// change of the state sends "selectchanged".
#pragma once

#include "ui/toolkit/button_ui.h"

namespace DuiLib {

class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  std::wstring getClass() const override { return L"Option"; }
  void* getInterface(const std::wstring& name) override;

  bool isSelected() const { return selected_; }
  // Changes the state; with `sendNotify` a change sends "selectchanged".
  void setSelected(bool selected, bool sendNotify = true);
  const std::wstring& getGroup() const { return group_; }
  void setGroup(const std::wstring& group);

  bool activate() override;
  void setManager(CPaintManagerUI* manager, CControlUI* parent) override;
  bool setAttribute(const std::wstring& name, const std::wstring& value) override;

 protected:
  void paintStatusImage(cairo_t* cr) override;
  UiColor currentTextColor() const override;

 private:
  bool selected_ = false;
  std::wstring group_;
  std::wstring selectedImage_, selectedHotImage_;
  UiColor selectedTextColor_ = 0;
};

}  // namespace DuiLib
