/*
 * Unpacks a 7z archive held in memory, using libarchive, into a map from a slash-separated UTF-8
 * path to the file's bytes. open empties the map first. It then adds one regular file at a time
 * and stops at the first damaged header, the first unreadable data or the first time the running
 * total passes the cap. Files added before the stop stay in the map. find turns a wide name into
 * the same key form, so backslash and slash spellings find the same file.
 */
#include "ui/skin_package.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#include "platform/utf8_locale.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace {

using ArchiveHandle = std::unique_ptr<archive, decltype(&archive_read_free)>;

// "a\\b.png" and "a/b.png" both become the key "a/b.png".
std::string packagePath(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::wstring archiveError(archive* a) {
  const char* text = archive_error_string(a);
  return utility::ustring::utf8ToWide(text ? text : "unknown error");
}

}  // namespace

bool SkinPackage::open(std::string_view bytes) {
  files_.clear();
  if (bytes.empty()) {
    VLOG(L"no skin package");
    return false;
  }
  // libarchive converts entry names with the thread's locale.
  platform::ScopedUtf8Locale utf8;
  ArchiveHandle reader(archive_read_new(), archive_read_free);
  archive_read_support_format_7zip(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    VLOG(L"skin package cannot be opened: %ls", archiveError(reader.get()).c_str());
    return false;
  }

  size_t total = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // ARCHIVE_WARN is accepted; only the worse libarchive statuses, failed and fatal, end the
    // read.
    if (status < ARCHIVE_WARN) {
      VLOG(L"skin package damaged after %d files: %ls", static_cast<int>(files_.size()),
           archiveError(reader.get()).c_str());
      return false;
    }
    // Directories, links and other non-regular entries are skipped without reading their data.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* name = archive_entry_pathname_utf8(entry);
    std::wstring shownName = utility::ustring::utf8ToWide(name ? name : "");
    std::string content;
    char buffer[65536];
    la_ssize_t n = 0;
    while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0) {
      total += static_cast<size_t>(n);
      // The cap counts all files together. For example, two 200 MiB files stop partway into the
      // second, because 400 MiB exceeds 256 MiB.
      if (total > kMaxUnpackedBytes) {
        VLOG(L"skin package unpacks to more than %d MiB; stopped at %ls",
             static_cast<int>(kMaxUnpackedBytes >> 20), shownName.c_str());
        return false;
      }
      content.append(buffer, static_cast<size_t>(n));
    }
    if (n < 0) {
      VLOG(L"skin package file %ls cannot be read: %ls", shownName.c_str(),
           archiveError(reader.get()).c_str());
      return false;
    }
    // A nameless entry's data has already been read and counted toward the total before the entry
    // is dropped.
    if (!name || !*name) {
      VLOG(L"skin package file without a usable name skipped");
      continue;
    }
    // A later entry with the same key replaces the earlier one.
    files_[packagePath(name)] = std::move(content);
  }
  return true;
}

const std::string* SkinPackage::find(const std::wstring& name) const {
  auto found = files_.find(packagePath(utility::ustring::wideToUtf8(name)));
  return found == files_.end() ? nullptr : &found->second;
}
