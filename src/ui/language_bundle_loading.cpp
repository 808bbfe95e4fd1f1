#include "ui/language_bundle_loading.h"

#include <optional>
#include <string>
#include <thread>

#include "config/config_imp.h"
#include "model/bx_downloader_model.h"
#include "platform/last_error.h"
#include "tasks/ui_dispatcher.h"
#include "ui/toolkit/resources.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace {

constexpr int kAttempts = 3;
// The log names the step after the window initialisation it belongs to.
constexpr const char* kLogFunction = "BXDownloaderMainFrame::InitWindow";

// The bundle's bytes up to the first zero byte, as UTF-8.
std::wstring bundleText(const std::string& bytes) {
  return utility::ustring::utf8ToWide(bytes.substr(0, bytes.find('\0')));
}

}  // namespace

bool loadLanguageBundle(BXDownloaderModel& model) {
  if (!UiDispatcher::isUiThread()) {
    VLOG_AS(kLogFunction, L"language bundle not loaded: not on the UI thread");
    return false;
  }
  std::wstring path = ConfigImp::getInstance()->getLanguageFile();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::yield();
    VLOG_AS(kLogFunction, L"load language %ls", path.c_str());
    platform::setLastError(ERROR_SUCCESS);  // the code logged is this read's
    std::optional<std::string> bytes = DuiLib::readSkinFile(path);
    if (!bytes) {
      VLOG_AS(kLogFunction, L"get resource error. %d", static_cast<int>(platform::getLastError()));
      continue;
    }
    if (model.loadLanguage(bundleText(*bytes))) return true;
  }
  return false;
}
