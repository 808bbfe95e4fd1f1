/*
 * Installs an edition into a folder by extracting the emulator and console programs from the
 * running program's payload, creating the vms folder, writing InstallDir under the edition's
 * HKEY_CURRENT_USER key, and placing a desktop shortcut. installEdition runs these steps in that
 * order, reporting progress between them, and returns the first nonzero error code.
 */
#include "installation.h"

#include "config/edition_catalogue.h"
#include "config/installer_contract.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/last_error.h"
#include "platform/registry_store.h"
#include "platform/shell_link.h"

namespace standin {
namespace {

// Adds a backslash unless the folder is empty or already ends in a separator, so "C:\A" becomes
// "C:\A\" and "" stays "".
std::wstring withSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

std::uint32_t extractProgram(const std::string& self, const PayloadPart& part, const std::wstring& target) {
  std::string host = platform::hostPath(target);
  // An unmappable target is reported as ERROR_PATH_NOT_FOUND.
  if (host.empty()) return ERROR_PATH_NOT_FOUND;
  return extractPayloadPart(self, part, host);
}

std::uint32_t makeFolder(const std::wstring& folder) {
  DWORD result = platform::createDirectoryTree(folder);
  // A folder that already exists counts as success.
  return result == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : result;
}

std::uint32_t writeInstallDir(const config::EditionRow& edition, const std::wstring& folder) {
  DWORD result = platform::registry::createKey(HKEY_CURRENT_USER, edition.registryKey);
  if (result != ERROR_SUCCESS) return result;
  return platform::registry::writeValue(HKEY_CURRENT_USER, edition.registryKey, L"InstallDir", folder);
}

std::uint32_t writeDesktopShortcut(const config::EditionRow& edition, const std::wstring& folder) {
  std::wstring name = edition.shortcutName;
  // An edition with no shortcut name skips the shortcut and succeeds.
  if (name.empty()) return ERROR_SUCCESS;
  std::wstring desktop = platform::desktopFolder();
  if (std::uint32_t result = makeFolder(desktop)) return result;
  platform::ShellLink link;
  link.target = withSeparator(folder) + contract::kEmulatorExe;
  link.workingDir = folder;
  link.iconPath = link.target;
  if (!platform::writeShellLink(desktop + L"\\" + name, link)) {
    DWORD error = platform::getLastError();
    // A zero last error becomes ERROR_WRITE_FAULT, so a failed write never reads as success.
    return error ? error : ERROR_WRITE_FAULT;
  }
  return ERROR_SUCCESS;
}

}  // namespace

std::uint32_t installEdition(const std::wstring& folder, const std::string& selfHostPath,
                             const PayloadIndex& payload, OutcomeReport& report) {
  const config::EditionRow& edition = config::editionRow(static_cast<Edition>(payload.edition));
  std::wstring base = withSeparator(folder);
  report.progress(5);
  if (auto r = extractProgram(selfHostPath, payload.emulator, base + contract::kEmulatorExe)) return r;
  report.progress(30);
  if (auto r = extractProgram(selfHostPath, payload.console, base + contract::kConsoleExe)) return r;
  report.progress(55);
  if (auto r = makeFolder(base + contract::kVmsFolder)) return r;
  report.progress(75);
  // The registry gets the folder as given, without the added separator.
  if (auto r = writeInstallDir(edition, folder)) return r;
  report.progress(90);
  if (auto r = writeDesktopShortcut(edition, folder)) return r;
  report.progress(100);
  return ERROR_SUCCESS;
}

}  // namespace standin
