/*
 * Answers the product's configuration questions. Most getters look up the current edition's row in
 * the edition catalogue, so changing edition changes every dependent value at once. Addresses are
 * built from the cdn, web and api bases of config::serviceAddresses. getOpenidConfigUrl
 * percent-encodes its query values, and getDownloadFilePath prefers a cached full installer over a
 * newly named file.
 */
#include "config/config_imp.h"

#include <cstdio>

#include "config/edition_catalogue.h"
#include "config/services.h"
#include "platform/code_pages.h"
#include "utility/ufile.h"
#include "utility/ustring.h"

namespace {

constexpr const wchar_t* kBrandName = L"Vireo";
constexpr const wchar_t* kDownloadFilePrefix = L"zkinst_";

// A query value as UTF-8 with every byte outside the unreserved characters
// percent-encoded, so that a package name with "&", "#" or blanks cannot
// change the address. Ordinary values (digits, "com.example.game") are
// unchanged.
std::wstring queryValue(const std::wstring& value) {
  std::wstring out;
  // The UTF-8 bytes are encoded, not the wide characters, so one Chinese character becomes three
  // %XX groups.
  for (unsigned char c : platform::wideToUtf8(value)) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<wchar_t>(c);
    } else {
      wchar_t escaped[4];
      // Four wide characters hold "%", two hex digits and the terminator; "&" (0x26) becomes %26
      // and a blank becomes %20.
      std::swprintf(escaped, 4, L"%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

// An edition outside 1 to 5 takes row 0, whose shortcut name is empty.
const config::EditionRow& row(Edition edition) { return config::editionRow(edition); }

}  // namespace

ConfigImp* ConfigImp::getInstance() {
  static ConfigImp* const instance = new ConfigImp();  // lives as long as the process
  return instance;
}

std::wstring ConfigImp::getLanguage() const { return language; }

std::wstring ConfigImp::getPlayerName() const { return row(edition).productName; }

std::wstring ConfigImp::getInstallSubDir() const { return row(edition).installSubDir; }

std::wstring ConfigImp::getBrandName() const { return kBrandName; }

std::wstring ConfigImp::getPlayerUrlAddress() const {
  return config::serviceAddresses().cdn + config::kPlayerUrlPath;
}

std::wstring ConfigImp::getDefaultInstallerUrl() const {
  return config::serviceAddresses().cdn + row(edition).installerPath;
}

std::wstring ConfigImp::getHomePage() const { return config::serviceAddresses().web + L"/"; }

std::wstring ConfigImp::getRegistryKey() const { return row(edition).registryKey; }

std::wstring ConfigImp::getShortcutName() const { return row(edition).shortcutName; }

std::wstring ConfigImp::getLanguageFile() const {
  // With language "cn" this gives language\downloader_cn.xml.
  return L"language\\downloader_" + language + L".xml";
}

std::wstring ConfigImp::getOpenidConfigUrl(const std::wstring& openid,
                                           const std::wstring& packageName) const {
  std::wstring url = config::serviceAddresses().api + config::kGameConfigurationPath +
                     L"?openid=" + queryValue(openid);
  // An empty package name leaves the parameter out entirely.
  if (!packageName.empty()) url += L"&packageName=" + queryValue(packageName);
  return url;
}

std::wstring ConfigImp::getDownloadFilePath(const std::wstring& folder,
                                            const std::wstring& nameTag) const {
  // The cached installer wins only while its file exists; folder and nameTag are then ignored.
  if (!packagePath.empty() && utility::ufile::isExist(packagePath)) return packagePath;
  std::wstring path = folder;
  if (!utility::ustring::endsWith(path, L"\\")) path += L"\\";
  return path + kDownloadFilePrefix + nameTag + L".exe";
}
