/*
 * Sets the toolkit's language, file source and language table. duilibInit2 gathers the real module
 * folder and the embedded package and hands them to prepare, which can also be called directly
 * with other inputs.
 */
#include "ui/duilib_init.h"

#include <memory>

#include "platform/resources.h"
#include "tasks/ui_dispatcher.h"
#include "ui/multi_language_table.h"
#include "ui/skin_file_source.h"
#include "ui/skin_package.h"
#include "ui/toolkit/resources.h"
#include "utility/log.h"
#include "utility/ufile.h"

namespace {

constexpr const wchar_t* kLanguageCode = L"zh_CN";
constexpr const wchar_t* kSkinFolder = L"skin";
constexpr const wchar_t* kPackageType = L"ZIPRES";
constexpr unsigned kPackageId = 129;

}  // namespace

namespace skin_setup {

void prepare(const std::wstring& moduleFolder, std::string_view packageBytes) {
  DuiLib::setLanguageCode(kLanguageCode);

  std::wstring resourceFolder;
  // Without the folder, resourceFolder stays empty and SkinFileSource receives no loose folder.
  if (utility::ufile::isExist(moduleFolder + kSkinFolder)) {
    resourceFolder = moduleFolder + kSkinFolder + L"\\";
    VLOG(L"loose skin files from %ls", resourceFolder.c_str());
  }

  std::shared_ptr<SkinPackage> package;
  if (!packageBytes.empty()) {
    package = std::make_shared<SkinPackage>();
    // A damaged package still serves the files read before the damage.
    bool whole = package->open(packageBytes);
    VLOG(L"skin package: %d files%ls", static_cast<int>(package->fileCount()), whole ? L"" : L" (damaged)");
  } else {
    VLOG(L"no skin package in the program");
  }

  DuiLib::setFileSource(std::make_shared<SkinFileSource>(resourceFolder, package));
  // package is null here when the program holds no package.
  multi_language::load(moduleFolder, package.get());
}

}  // namespace skin_setup

void duilibInit2() {
  // Off the UI thread nothing is prepared, not even the language code.
  if (!UiDispatcher::isUiThread()) {
    VLOG(L"not on the UI thread; the toolkit is left unprepared");
    return;
  }
  skin_setup::prepare(utility::ufile::getModuleDir(), platform::findResource(kPackageType, kPackageId));
}
