// The notify tables of a window class: rows of (event type, control name,
// handler). A row with an empty control name matches every control. Each
// class level adds its table in its constructor; tables added later (by more
// derived classes) are searched first, and the first matching row handles
// the notification. A handler that wants the base class's behaviour as well
// calls it itself (e.g. WindowImplBase::onClick).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/toolkit/ui_types.h"

namespace DuiLib {

class CNotifyPump {
 public:
  using Handler = std::function<void(TNotifyUI&)>;
  struct Row {
    std::wstring type;
    std::wstring control;  // empty: every control
    Handler handler;
  };

  virtual ~CNotifyPump() = default;

  // Adds the table of a class level (call from its constructor).
  void addNotifyTable(std::vector<Row> rows);
  // Runs the first matching row; false when no row matches.
  bool loopDispatch(TNotifyUI& msg);
  // True when a row of some table names this control for this event type.
  bool hasRowFor(const std::wstring& type, const std::wstring& control) const;

 private:
  std::vector<std::vector<Row>> tables_;  // base class first
};

}  // namespace DuiLib
