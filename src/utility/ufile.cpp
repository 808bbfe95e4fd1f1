/*
 * Path helpers and thin wrappers over the platform's file calls, which report failure as a false
 * or empty result and log the system error code through VLOG. The path helpers are plain string
 * work on "\" and "/" separators and never touch the disk. File forwards each call to one
 * platform::File; openRead also checks the file's size before it reports success. MappedFile opens
 * the file, checks that its size fits 32 bits and then maps it; every failure goes through
 * close(), which releases the view, the handle and the size together.
 */
#include "utility/ufile.h"

#include "platform/known_folders.h"
#include "platform/last_error.h"
#include "utility/log.h"

namespace utility::ufile {
namespace {

// GetModuleFileNameW with a 260-unit buffer keeps 259 units and the terminator.
constexpr size_t kModulePathUnits = 259;

// The value that openRead (on the low 32 bits of the size) and MappedFile::open (on the whole
// size) refuse.
constexpr std::uint32_t kInvalidFileSize = 0xFFFFFFFFu;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The position of the last "\", or of the last "/" when there is no backslash.
size_t lastSeparator(const std::wstring& path) {
  size_t at = path.rfind(L'\\');
  return at != std::wstring::npos ? at : path.rfind(L'/');
}

}  // namespace

bool isExist(const std::wstring& path) { return platform::pathExists(path); }

bool makeDir(const std::wstring& path) {
  DWORD error = platform::createDirectoryTree(path);
  // ERROR_ALREADY_EXISTS counts as success, so calling makeDir again on a folder that is already
  // there returns true.
  if (error == ERROR_SUCCESS || error == ERROR_ALREADY_EXISTS) return true;
  VLOG(L"make dir failed! error = %d.", static_cast<int>(error));
  return false;
}

bool moveFile(const std::wstring& from, const std::wstring& to, DWORD flags) {
  if (platform::moveFile(from, to, flags)) return true;
  // The error code is read straight after the failed move, before the logging call runs.
  DWORD error = platform::getLastError();
  VLOG(L"move file from [ %ls ] to [ %ls ] flag = %d failed! error = %d.", from.c_str(),
       to.c_str(), static_cast<int>(flags), static_cast<int>(error));
  return false;
}

bool removeFile(const std::wstring& path) {
  if (platform::deleteFile(path)) return true;
  DWORD error = platform::getLastError();
  VLOG(L"removeFile file from [ %ls ] error = %d.", path.c_str(), static_cast<int>(error));
  return false;
}

std::wstring getModulePath() {
  std::wstring path = platform::modulePath();
  // A longer path keeps only its first 259 units; a 300-unit path comes back with 259.
  if (path.size() > kModulePathUnits) path.resize(kModulePathUnits);
  return path;
}

// The parent keeps its trailing separator, so "C:\app\x.exe" gives "C:\app\".
std::wstring getModuleDir() { return getParentDir(getModulePath()); }

std::wstring getAppDataDir() {
  // Every trailing separator is removed, so "C:\data\\" becomes "C:\data".
  std::wstring folder = platform::appDataFolder();
  while (!folder.empty() && isSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::wstring getParentDir(const std::wstring& path) {
  // A path of zero or one unit has no parent and yields empty text.
  if (path.size() <= 1) return {};
  std::wstring copy = path;
  // One trailing separator is dropped so that a folder path yields its own parent: "C:\a\b\"
  // becomes "C:\a\b", the last separator is at 4, and substr(0, 5) gives "C:\a\".
  if (isSeparator(copy.back())) copy.pop_back();
  size_t at = lastSeparator(copy);
  // A path with no separator, such as "x.txt", has no parent.
  if (at == std::wstring::npos) return {};
  return copy.substr(0, at + 1);
}

std::wstring getExtension(const std::wstring& path) {
  size_t dot = path.rfind(L'.');
  // The dot is kept and only the last dot counts: "a.tar.gz" gives ".gz", and a path without a dot
  // gives empty text.
  return dot == std::wstring::npos ? std::wstring() : path.substr(dot);
}

std::wstring getFileName(const std::wstring& path, bool withExtension) {
  size_t at = lastSeparator(path);
  // The name is the text after the last separator; a path with no separator yields empty text.
  if (at == std::wstring::npos) return {};
  std::wstring name = path.substr(at + 1);
  if (!withExtension) {
    size_t dot = name.rfind(L'.');
    // Only the last extension is cut: "C:\a\b.tar.gz" without extension gives "b.tar".
    if (dot != std::wstring::npos) name.resize(dot);
  }
  return name;
}

bool getFileSize(const std::wstring& path, std::uint64_t& size) {
  return platform::fileSize(path, size);
}

bool readWholeFile(const std::wstring& path, std::string& bytes, std::uint64_t maxBytes) {
  bytes.clear();
  // One byte more than allowed tells a file that is too large from one
  // that fits exactly, also when it grows while being read.
  std::uint64_t limit = maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1;
  if (!platform::readFile(path, bytes, limit)) return false;
  // For example, maxBytes 10 gives a limit of 11; an 11-byte file reads 11 bytes, 11 > 10, and the
  // call fails.
  if (bytes.size() > maxBytes) {
    bytes.clear();
    platform::setLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  return true;
}

bool File::openRead(const std::wstring& path) {
  if (!file_.open(path, false, platform::Disposition::OpenExisting)) return false;
  std::uint64_t size = 0;
  // The cast keeps only the low 32 bits of the size before the comparison.
  if (!file_.size(size) || static_cast<std::uint32_t>(size) == kInvalidFileSize) {
    // The error is read before close() runs, so close cannot overwrite it; ERROR_SUCCESS becomes
    // ERROR_INVALID_DATA, so the caller always sees a failure code.
    DWORD error = platform::getLastError();
    file_.close();
    platform::setLastError(error == ERROR_SUCCESS ? ERROR_INVALID_DATA : error);
    return false;
  }
  return true;
}

std::uint32_t File::read(void* buffer, std::uint32_t size) { return file_.read(buffer, size); }

bool File::openReadWrite(const std::wstring& path, bool create) {
  auto disposition = create ? platform::Disposition::OpenAlways : platform::Disposition::OpenExisting;
  return file_.open(path, true, disposition);
}

bool File::create(const std::wstring& path) {
  return file_.open(path, true, platform::Disposition::CreateAlways);
}

bool File::write(const void* data, std::uint32_t size) { return file_.write(data, size); }

bool File::seekToEnd() { return file_.seekToEnd(); }

void File::close() { file_.close(); }

bool MappedFile::open(const std::wstring& path) {
  // Closing first releases any earlier file and view, so the object can be reopened.
  close();
  if (!file_.open(path, false, platform::Disposition::OpenExisting)) return false;
  std::uint64_t size = 0;
  // Sizes from kInvalidFileSize upward are refused, so the size always fits the 32-bit size_
  // member.
  if (!file_.size(size) || size >= kInvalidFileSize) {
    close();
    return false;
  }
  size_ = static_cast<std::uint32_t>(size);
  // An empty file succeeds without a view being made.
  if (size_ == 0) return true;
  if (!view_.map(file_, size_)) {
    close();
    return false;
  }
  return true;
}

void MappedFile::close() {
  // The view is unmapped before the file it maps is closed.
  view_.unmap();
  file_.close();
  size_ = 0;
}

}  // namespace utility::ufile
