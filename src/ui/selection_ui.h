// The buttons of a message box: a button that carries its description (text,
// action, primary or not) and answers the interface query "Selection", by
// which the box recognises a click on one of its buttons.
// CSelectionUIRemote is the same button under a second name.
#pragma once

#include "ui/message_box.h"
#include "ui/toolkit/button_ui.h"

namespace msg {

class CSelectionUI : public DuiLib::CButtonUI {
 public:
  explicit CSelectionUI(ButtonDesc desc) : desc_(std::move(desc)) {}
  std::wstring getClass() const override { return L"Selection"; }
  void* getInterface(const std::wstring& name) override;
  const ButtonDesc& desc() const { return desc_; }

 private:
  ButtonDesc desc_;
};

class CSelectionUIRemote : public CSelectionUI {
 public:
  using CSelectionUI::CSelectionUI;
};

}  // namespace msg
