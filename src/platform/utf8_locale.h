// A UTF-8 character type for the calling thread while an object lives, for
// libraries that convert names with the C locale functions (libarchive
// returns no name at all for a non-ASCII entry under the "C" locale).
#pragma once

namespace platform {

class ScopedUtf8Locale {
 public:
  ScopedUtf8Locale();
  ~ScopedUtf8Locale();
  ScopedUtf8Locale(const ScopedUtf8Locale&) = delete;
  ScopedUtf8Locale& operator=(const ScopedUtf8Locale&) = delete;

 private:
  void* previous_;  // the thread's locale before (a locale_t)
};

}  // namespace platform
