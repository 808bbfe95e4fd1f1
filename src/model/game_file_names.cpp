/*
 * Checks names from configuration before they become file names, and builds the path of the game
 * package in the install folder from the display name.
 */
#include "model/game_file_names.h"

#include <string_view>

namespace {

constexpr const wchar_t* kFallbackName = L"app";

}  // namespace

bool isPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name) {
    // The colon also rejects drive-relative names such as "C:x".
    if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) {
      return false;
    }
  }
  return true;
}

std::wstring gamePackagePath(const std::wstring& installFolder, const GameItem& item) {
  std::wstring folder = installFolder;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  const std::wstring& name =
      item.appName.empty() || isPlainFileName(item.appName) ? item.appName : kFallbackName;
  return folder + name + (item.isXapk ? L".xapk" : L".apk");
}
