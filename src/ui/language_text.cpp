/*
 * Looks up interface texts by identifier in the toolkit's text table. An identifier that is
 * missing is inserted as its own text, so later lookups find it.
 */
#include "ui/language_text.h"

#include "tasks/ui_dispatcher.h"
#include "ui/toolkit/resources.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace {

constexpr size_t kMaxIdentifierUnits = 127;

}  // namespace

const std::wstring& getLanguageText(const std::string& id) {
  std::wstring wide = utility::ustring::utf8ToWide(id);
  // Truncation counts wide-character units after conversion, so two identifiers with the same
  // first 127 units share one entry.
  if (wide.size() > kMaxIdentifierUnits) wide.resize(kMaxIdentifierUnits);
  if (!UiDispatcher::isUiThread()) {
    // The table is the UI thread's; another thread gets the identifier.
    VLOG(L"called off the UI thread for %ls", wide.c_str());
    // The thread_local string keeps the returned reference valid until this thread makes its next
    // off-thread call.
    thread_local std::wstring offThread;
    offThread = wide;
    return offThread;
  }
  DuiLib::TextTable& table = DuiLib::TextTable::instance();
  if (const std::wstring* text = table.find(wide)) return *text;
  table.set(wide, wide);
  return *table.find(wide);
}

void setLanguageText(const std::wstring& id, const std::wstring& text) {
  DuiLib::TextTable::instance().set(id, text);
}
