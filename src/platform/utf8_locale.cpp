#include "platform/utf8_locale.h"

#include <locale.h>

namespace platform {
namespace {

// Made once and kept for the life of the process (threads may hold it).
locale_t utf8Locale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

ScopedUtf8Locale::ScopedUtf8Locale() : previous_(nullptr) {
  if (locale_t utf8 = utf8Locale()) previous_ = uselocale(utf8);
}

ScopedUtf8Locale::~ScopedUtf8Locale() {
  if (previous_) uselocale(static_cast<locale_t>(previous_));
}

}  // namespace platform
