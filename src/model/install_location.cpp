// The install folder: an existing installation of the edition (registry,
// then the desktop shortcut), otherwise the edition's folder on the best drive.
#include "tasks/thread_check.h"
#include "config/config_imp.h"
#include "config/installer_contract.h"
#include "model/bx_downloader_model.h"
#include "platform/known_folders.h"
#include "platform/registry_store.h"
#include "utility/disk.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

namespace {

constexpr const wchar_t* kInstallDirValue = L"InstallDir";
// RegQueryValueExW reads into 2,048 bytes: 1,024 UTF-16 units with the terminator.
constexpr size_t kInstallDirUnits = 1024;

// install folder + "\vms\": the folder holds emulator data.
bool hasVmFolder(const std::wstring& installPath) {
  return utility::ufile::isExist(installPath + L"\\" + contract::kVmsFolder + L"\\");
}

// The folder of the program the edition's desktop shortcut starts (ending
// with "\"), or empty text.
std::wstring installPathFromShortcut() {
  std::wstring desktop = platform::desktopFolder();
  // With no desktop folder there is no shortcut to look at.
  if (desktop.empty()) return {};
  std::wstring target;
  std::wstring link = desktop + L"\\" + ConfigImp::getInstance()->getShortcutName();
  // Any nonzero result from resolving the link counts as no shortcut.
  if (utility::usystem::resolveShortcutFromFile(link, target) != 0) return {};
  if (target.empty() || !utility::ufile::isExist(target)) return {};
  return utility::ufile::getParentDir(target);
}

}  // namespace

std::wstring BXDownloaderModel::readInstallDir() {
  const std::wstring key = ConfigImp::getInstance()->getRegistryKey();
  // The key is created when it is missing, so on a first run the read finds no value and the
  // caller falls back.
  if (platform::registry::createKey(HKEY_CURRENT_USER, key) != ERROR_SUCCESS) return {};
  std::wstring value;
  if (platform::registry::readValue(HKEY_CURRENT_USER, key, kInstallDirValue, value) !=
      ERROR_SUCCESS) {
    return {};
  }
  // A value that would not fit in 1,024 units is dropped; e.g. 1,023 characters plus the
  // terminator just fit.
  if (value.size() + 1 > kInstallDirUnits) return {};  // ERROR_MORE_DATA
  // Cuts at the first zero character so that embedded terminators are not kept.
  return value.substr(0, value.find(L'\0'));
}

void BXDownloaderModel::_calcInstallPath() {
  // A path set earlier is only checked here; recalcInstallPath clears it to force a fresh read.
  if (installPath_.empty()) installPath_ = readInstallDir();
  VLOG(L"read from reg: path is %ls", installPath_.c_str());
  if (!installPath_.empty() &&
      !utility::ufile::isExist(installPath_ + L"\\" + contract::kEmulatorExe)) {
    VLOG(L"%ls is not exist player", installPath_.c_str());
    installPath_.clear();
  }
  if (installPath_.empty()) {
    installPath_ = installPathFromShortcut();
    VLOG(L"read player path from shortcut %ls", installPath_.c_str());
  }
  // playerPath_ stays empty when no existing installation was found.
  playerPath_ = installPath_;
  if (!installPath_.empty()) {
    hasVmData_ = hasVmFolder(installPath_);
    // With an installation, the best drive is still computed for the advice, but the install path
    // stays the same.
    bestPath_ = helper::disk::getMaxFreeSpaceDrive(bestIsSsd_);
    return;
  }
  // Without one, the edition's sub-folder on the drive with the most free space becomes both the
  // install path and the best path.
  installPath_ =
      helper::disk::getMaxFreeSpaceDrive(bestIsSsd_) + ConfigImp::getInstance()->getInstallSubDir();
  VLOG(L"get install path from MaxFreeSpace: %ls", installPath_.c_str());
  bestPath_ = installPath_;
}

void BXDownloaderModel::setInstallPath(const std::wstring& path) {
  UI_THREAD_CHECK();
  installPath_ = path;
  hasVmData_ = hasVmFolder(path);
}

void BXDownloaderModel::recalcInstallPath() {
  UI_THREAD_CHECK();
  installPath_.clear();
  _calcInstallPath();
  // Only the Vireo5 edition also refreshes the player address after the path changes.
  if (ConfigImp::getInstance()->edition == Edition::Vireo5) setPlayerAddress(getZud5Address());
}
