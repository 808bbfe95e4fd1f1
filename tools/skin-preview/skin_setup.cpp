/*
 * Configures the toolkit's language, file source and text tables in a fixed order, and reports the
 * first step that fails as error text.
 */
#include "skin_setup.h"

#include <memory>

#include "model/bx_downloader_model.h"
#include "platform/resources.h"
#include "skin_folder_source.h"
#include "tasks/ui_dispatcher.h"
#include "ui/language_bundle_loading.h"
#include "ui/language_text.h"
#include "ui/multi_language_table.h"
#include "ui/skin_file_source.h"
#include "ui/skin_package.h"
#include "ui/toolkit/resources.h"

namespace skin_preview {

namespace {

// Reads the table through the file source currently set, so it must run after setFileSource;
// succeeds only when at least one entry is read for the current language code.
bool loadTable() {
  std::optional<std::string> table = DuiLib::readSkinFile(L"multi_language.tsv");
  if (!table) return false;
  return multi_language::read(*table, DuiLib::languageCode(), setLanguageText) > 0;
}

}  // namespace

SkinSetupResult prepareSkin(const std::filesystem::path& skinFolder) {
  UiDispatcher::create();
  // The language code is set first because loadTable picks its column by it.
  DuiLib::setLanguageCode(L"zh_CN");

  auto package = std::make_shared<SkinPackage>();
  if (!package->open(platform::findResource(L"ZIPRES", 129))) return {false, "the program carries no readable skin package"};
  std::shared_ptr<const DuiLib::FileSource> source = std::make_shared<SkinFileSource>(L"", package);
  // An empty path means the package alone; a path that is not a directory is an error rather than
  // being ignored.
  if (!skinFolder.empty()) {
    if (!std::filesystem::is_directory(skinFolder)) return {false, "no skin folder " + skinFolder.string()};
    source = std::make_shared<SkinFolderSource>(skinFolder, source);
  }
  DuiLib::setFileSource(source);

  if (!loadTable()) return {false, "multi_language.tsv is missing or has wrong header cells"};
  if (!loadLanguageBundle(*BXDownloaderModel::getInstance())) return {false, "the cn language bundle does not load"};
  return {true, {}};
}

}  // namespace skin_preview
