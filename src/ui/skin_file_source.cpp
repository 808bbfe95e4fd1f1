/*
 * Turns a toolkit file name into bytes. An absolute path is read from that path alone; any other
 * name is tried as a loose file in the resource folder first and then as a package entry. Loose
 * reads are capped in size. Whenever no bytes come back, the last error is left set for the
 * caller.
 */
#include "ui/skin_file_source.h"

#include "platform/last_error.h"
#include "utility/log.h"
#include "utility/ufile.h"

namespace {

// Only a drive-letter form such as "C:..." counts as absolute; a "\\server" path does not.
bool isAbsolute(const std::wstring& name) { return name.size() >= 2 && name[1] == L':'; }

// A loose file's bytes; a file that exists but cannot be read, or is empty,
// is logged and gives nothing.
std::optional<std::string> readLoose(const std::wstring& path) {
  std::string bytes;
  if (utility::ufile::readWholeFile(path, bytes, SkinFileSource::kMaxLooseFileBytes)) {
    if (!bytes.empty()) return bytes;
    VLOG(L"skin file %ls is empty", path.c_str());
    return std::nullopt;
  }
  DWORD error = platform::getLastError();
  // A missing file or folder is the usual case when the package holds the file, so only other
  // failures are logged.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    VLOG(L"skin file %ls cannot be read, lastError = %d", path.c_str(), static_cast<int>(error));
  }
  // The read's error is set again after logging, so the caller still sees that error.
  platform::setLastError(error);
  return std::nullopt;
}

}  // namespace

SkinFileSource::SkinFileSource(std::wstring resourceFolder, std::shared_ptr<const SkinPackage> package)
    : resourceFolder_(std::move(resourceFolder)), package_(std::move(package)) {}

std::optional<std::string> SkinFileSource::read(const std::wstring& name) const {
  if (name.empty()) {
    platform::setLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  if (isAbsolute(name)) return readLoose(name);
  if (!resourceFolder_.empty()) {
    if (auto loose = readLoose(resourceFolder_ + name)) return loose;
  }
  if (package_) {
    if (const std::string* entry = package_->find(name)) return *entry;
  }
  platform::setLastError(ERROR_FILE_NOT_FOUND);
  return std::nullopt;
}
