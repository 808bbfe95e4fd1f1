#include "platform/registry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/case_folding.h"
#include "platform/invoking_user.h"
#include "platform/last_error.h"
#include "platform/machine_profile.h"
#include "platform/registry_text.h"

namespace platform::registry {
namespace {

// A store file larger than this is not read (a damaged or hostile file must
// not exhaust memory); it reads as empty and refuses writes.
constexpr std::uint64_t kMaxStoreBytes = 64ull << 20;
constexpr size_t kMaxKeyNameLength = 255;

const wchar_t* rootName(HKEY root) {
  if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
  return nullptr;
}

DWORD fail(DWORD code) {
  setLastError(code);
  return code;
}

DWORD failFromErrno() { return setLastErrorFromErrno(); }

bool validKeyCharacter(wchar_t w) {
  auto c = static_cast<std::uint32_t>(w);
  return c >= 0x20 && c != 0x7F && c != L'\\' && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

// "Software\\zk\varedori\" -> "Software\zk\varedori": empty components are
// dropped; a component with a control character or over 255 characters is
// refused.
bool normalizeKeyPath(const std::wstring& subKey, std::wstring& path) {
  path.clear();
  std::wstring component;
  auto flush = [&] {
    if (component.empty()) return true;
    if (component.size() > kMaxKeyNameLength) return false;
    if (!path.empty()) path += L'\\';
    path += component;
    component.clear();
    return true;
  };
  for (wchar_t c : subKey) {
    if (c == L'\\') {
      if (!flush()) return false;
    } else if (!validKeyCharacter(c)) {
      return false;
    } else {
      component += c;
    }
  }
  return flush();
}

std::string storeFile(HKEY root) {
  std::string name;
  for (const wchar_t* p = rootName(root); *p; ++p) name += static_cast<char>(*p);
  return storeFolder() + "/" + name + ".reg";
}

DWORD ensureFolder(const std::string& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i != folder.size() && folder[i] != '/') continue;
    std::string level = folder.substr(0, i);
    if (mkdir(level.c_str(), 0700) == 0) {
      adoptFolderOwner(level);
    } else if (errno != EEXIST) {
      return failFromErrno();
    }
  }
  return ERROR_SUCCESS;
}

// What identifies one version of a store file: files are replaced whole (a
// new inode) and an edit in place changes the size or the times.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {}, changed = {};

  static FileStamp of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

class OpenStoreFile {
 public:
  // A missing file opens as "absent" (no error).
  explicit OpenStoreFile(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      error_ = errno == ENOENT ? ERROR_SUCCESS : failFromErrno();
      return;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > kMaxStoreBytes) {
      error_ = fail(ERROR_INVALID_DATA);
      return;
    }
    stamp_ = FileStamp::of(st);
  }
  ~OpenStoreFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenStoreFile(const OpenStoreFile&) = delete;
  OpenStoreFile& operator=(const OpenStoreFile&) = delete;

  bool absent() const { return fd_ < 0 && error_ == ERROR_SUCCESS; }
  DWORD error() const { return error_; }
  const FileStamp& stamp() const { return stamp_; }

  DWORD readAll(std::string& bytes) {
    bytes.clear();
    if (fd_ < 0 || error_) return error_;
    bytes.reserve(static_cast<size_t>(stamp_.size));
    char buffer[1 << 16];
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failFromErrno();
      if (n == 0) return ERROR_SUCCESS;
      bytes.append(buffer, static_cast<size_t>(n));
      if (bytes.size() > kMaxStoreBytes) return fail(ERROR_INVALID_DATA);
    }
  }

 private:
  int fd_;
  DWORD error_ = ERROR_SUCCESS;
  FileStamp stamp_;
};

// Reads the whole store file. A missing file is an empty store.
DWORD readStoreFile(const std::string& path, std::string& bytes) {
  OpenStoreFile file(path);
  if (file.absent()) {
    bytes.clear();
    return ERROR_SUCCESS;
  }
  return file.readAll(bytes);
}

bool writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

void syncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

// Replaces `path` with `bytes`: a temporary beside it, fsync, rename, fsync
// of the folder. Runs under the store lock, so one temporary name serves.
DWORD replaceFile(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".tmp";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failFromErrno();
  adoptFolderOwner(temporary);
  bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    errno = savedErrno;
    return failFromErrno();
  }
  syncFolder(path.substr(0, path.rfind('/')));
  return ERROR_SUCCESS;
}

// Holds the store's lock file with an exclusive open-file-description lock:
// it serialises writers of every process and thread, and the kernel drops it
// when the holder dies. Readers do not take it: files are replaced whole.
class StoreLock {
 public:
  explicit StoreLock(const std::string& lockPath) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      error_ = failFromErrno();
      return;
    }
    adoptFolderOwner(lockPath);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int r;
    do {
      r = fcntl(fd_, F_OFD_SETLKW, &lock);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      error_ = failFromErrno();
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  DWORD error() const { return error_; }

 private:
  int fd_ = -1;
  DWORD error_ = ERROR_SUCCESS;
};

// The parsed store files of this process, each with the version it was read
// from; a file is parsed again only when it changed (any writer, any process).
class ParsedStores {
 public:
  std::shared_ptr<const StoreIndex> load(const std::string& path) {
    OpenStoreFile file(path);
    if (file.absent() || file.error()) return empty();  // unreadable counts as empty
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto cached = parsed_.find(path);
      if (cached != parsed_.end() && cached->second.stamp == file.stamp()) {
        return cached->second.index;
      }
    }
    std::string bytes;
    if (file.readAll(bytes) != ERROR_SUCCESS) return empty();
    auto index = std::make_shared<const StoreIndex>(bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    parsed_[path] = {file.stamp(), index};
    return index;
  }

  void forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    parsed_.erase(path);
  }

 private:
  static std::shared_ptr<const StoreIndex> empty() {
    static const auto none = std::make_shared<const StoreIndex>();
    return none;
  }

  struct Parsed {
    FileStamp stamp;
    std::shared_ptr<const StoreIndex> index;
  };
  std::mutex mutex_;
  std::unordered_map<std::string, Parsed> parsed_;
};

ParsedStores& parsedStores() {
  static ParsedStores stores;
  return stores;
}

// A root's store as it is on disk now; a file that cannot be read counts as
// empty.
std::shared_ptr<const StoreIndex> loadRoot(HKEY root) {
  return parsedStores().load(storeFile(root));
}

bool keyImplied(const StoredRoot& stored, const std::wstring& path) {
  if (path.empty()) return true;
  std::wstring folded = upperCased(path);
  for (const auto& k : stored.keys) {
    std::wstring other = upperCased(k.path);
    if (other == folded || other.rfind(folded + L"\\", 0) == 0) return true;
  }
  return false;
}

StoredKey* findKey(StoredRoot& stored, const std::wstring& path) {
  for (auto& k : stored.keys) {
    if (equalsIgnoringCase(k.path, path)) return &k;
  }
  return nullptr;
}

StoredKey& addKey(StoredRoot& stored, const std::wstring& path) {
  if (StoredKey* k = findKey(stored, path)) return *k;
  stored.keys.push_back({path, {}});
  return stored.keys.back();
}

// Every level of the path, from the top.
void addKeyWithParents(StoredRoot& stored, const std::wstring& path) {
  if (path.empty()) {
    addKey(stored, path);
    return;
  }
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\') addKey(stored, path.substr(0, i));
  }
}

// Outcome of a change applied to the loaded store.
enum class Change { Write, Unchanged };

// Locks the root's store, loads it, lets `edit` change it and writes it back
// atomically. A file that held damaged lines is kept beside as ".damaged"
// before it is replaced, so that nothing a person typed is lost silently.
template <typename Edit>
DWORD modifyRoot(HKEY root, Edit edit) {
  std::string folder = storeFolder();
  if (DWORD e = ensureFolder(folder)) return e;
  std::string file = storeFile(root);
  StoreLock lock(file + ".lock");
  if (lock.error()) return lock.error();
  std::string bytes;
  if (DWORD e = readStoreFile(file, bytes)) return e;
  StoredRoot stored = parseStoreText(bytes);
  Change change = Change::Unchanged;
  if (DWORD e = edit(stored, change)) return fail(e);
  if (change == Change::Unchanged) return fail(ERROR_SUCCESS);
  if (stored.damagedLines > 0) {
    if (DWORD e = replaceFile(file + ".damaged", bytes)) return e;
  }
  stored.damagedLines = 0;
  if (DWORD e = replaceFile(file, formatStoreText(stored, rootName(root)))) return e;
  parsedStores().forget(file);
  return fail(ERROR_SUCCESS);
}

// Checks the root and the sub-key; fills the normalised path.
DWORD checkKey(HKEY root, const std::wstring& subKey, std::wstring& path) {
  if (!rootName(root) || !normalizeKeyPath(subKey, path)) return fail(ERROR_INVALID_PARAMETER);
  return ERROR_SUCCESS;
}

}  // namespace

std::string storeFolder() {
  const auto& profile = machineProfile();
  if (profile.registry) return *profile.registry;
  return userXdgFolder("XDG_CONFIG_HOME", "/.config") + "/vireo/registry";
}

DWORD keyExists(HKEY root, const std::wstring& subKey) {
  std::wstring path;
  if (DWORD e = checkKey(root, subKey, path)) return e;
  return fail(loadRoot(root)->keyImplied(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
}

DWORD createKey(HKEY root, const std::wstring& subKey) {
  std::wstring path;
  if (DWORD e = checkKey(root, subKey, path)) return e;
  if (loadRoot(root)->findKey(path)) return fail(ERROR_SUCCESS);  // no lock, no rewrite
  return modifyRoot(root, [&](StoredRoot& stored, Change& change) -> DWORD {
    if (findKey(stored, path)) return ERROR_SUCCESS;
    addKeyWithParents(stored, path);
    change = Change::Write;
    return ERROR_SUCCESS;
  });
}

DWORD readValue(HKEY root, const std::wstring& subKey, const std::wstring& name,
                std::wstring& value) {
  std::wstring path;
  if (DWORD e = checkKey(root, subKey, path)) return e;
  if (const StoredValue* stored = loadRoot(root)->findValue(path, name)) {
    value = stored->data;
    return fail(ERROR_SUCCESS);
  }
  return fail(ERROR_FILE_NOT_FOUND);
}

DWORD writeValue(HKEY root, const std::wstring& subKey, const std::wstring& name,
                 const std::wstring& value) {
  std::wstring path;
  if (DWORD e = checkKey(root, subKey, path)) return e;
  return modifyRoot(root, [&](StoredRoot& stored, Change& change) -> DWORD {
    if (!keyImplied(stored, path)) return ERROR_FILE_NOT_FOUND;
    StoredKey& key = addKey(stored, path);
    change = Change::Write;
    for (auto& v : key.values) {
      if (equalsIgnoringCase(v.name, name)) {
        v.data = value;  // the name keeps the case of its first writing
        return ERROR_SUCCESS;
      }
    }
    key.values.push_back({name, value});
    return ERROR_SUCCESS;
  });
}

DWORD deleteValue(HKEY root, const std::wstring& subKey, const std::wstring& name) {
  std::wstring path;
  if (DWORD e = checkKey(root, subKey, path)) return e;
  return modifyRoot(root, [&](StoredRoot& stored, Change& change) -> DWORD {
    StoredKey* key = findKey(stored, path);
    if (!key) return ERROR_FILE_NOT_FOUND;
    for (auto it = key->values.begin(); it != key->values.end(); ++it) {
      if (equalsIgnoringCase(it->name, name)) {
        key->values.erase(it);
        change = Change::Write;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

DWORD listValues(HKEY root, const std::wstring& subKey, std::vector<std::wstring>& names) {
  std::wstring path;
  if (DWORD e = checkKey(root, subKey, path)) return e;
  const std::shared_ptr<const StoreIndex> stored = loadRoot(root);
  names.clear();
  if (const StoredKey* key = stored->findKey(path)) {
    for (const auto& v : key->values) names.push_back(v.name);
    return fail(ERROR_SUCCESS);
  }
  return fail(stored->keyImplied(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
}

}  // namespace platform::registry
