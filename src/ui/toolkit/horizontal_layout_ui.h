// Places its children one after the other, left to right
// (see linear_layout.h for the sharing rule).
#pragma once

#include "ui/toolkit/container_ui.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI {
 public:
  std::wstring getClass() const override { return L"HorizontalLayout"; }
  void* getInterface(const std::wstring& name) override;
  void setPos(RECT rc) override;
};

}  // namespace DuiLib
