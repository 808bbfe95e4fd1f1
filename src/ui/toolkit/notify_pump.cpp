/*
 * Keeps notify tables in the order they were added and hands a notification to the first row
 * matching its type and sender name, searching the last-added table first.
 */
#include "ui/toolkit/notify_pump.h"

#include "ui/toolkit/control_ui.h"

namespace DuiLib {

void CNotifyPump::addNotifyTable(std::vector<Row> rows) { tables_.push_back(std::move(rows)); }

bool CNotifyPump::loopDispatch(TNotifyUI& msg) {
  const std::wstring name = msg.sender ? msg.sender->getName() : std::wstring();
  for (auto table = tables_.rbegin(); table != tables_.rend(); ++table) {
    for (const Row& row : *table) {
      // An empty row control matches any sender, including a notification without one.
      if (row.type != msg.type || (!row.control.empty() && row.control != name)) continue;
      // Copied: the handler may close the window, which must not free what runs.
      Handler handler = row.handler;
      if (handler) handler(msg);
      // A matching row with an empty handler still ends the search and counts as handled.
      return true;
    }
  }
  return false;
}

bool CNotifyPump::hasRowFor(const std::wstring& type, const std::wstring& control) const {
  for (const auto& table : tables_) {
    for (const Row& row : table) {
      // Catch-all rows with an empty control do not count here.
      if (row.type == type && !row.control.empty() && row.control == control) return true;
    }
  }
  return false;
}

}  // namespace DuiLib
