// The interfaces a window implements for the toolkit.
#pragma once

#include <string>

#include "ui/toolkit/ui_types.h"

namespace DuiLib {

// Receives the notifications of a window's controls ("click", ...).
class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void notify(TNotifyUI& msg) = 0;
};

// Sees a window's messages before the window handles them; setting
// `handled` stops the message there and its result is returned.
class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT messageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

// The custom-control factory of a window: makes the control of a layout
// element the toolkit does not know ("BXImageControl"), or null so that the
// process's factories and the toolkit's own classes apply.
class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* createControl(const std::wstring& className) = 0;
};

}  // namespace DuiLib
