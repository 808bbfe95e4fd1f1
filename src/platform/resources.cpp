#include "platform/resources.h"

#include <cstdint>

namespace {

struct ResourceEntry {
  const char* type;
  std::uintptr_t id;
  const char* begin;
  const char* end;
};

}  // namespace

// The linker defines these around the "vireo_resources" section when some
// object of the program has one; weak, they are null otherwise.
extern "C" {
extern const ResourceEntry __start_vireo_resources[] __attribute__((weak, visibility("hidden")));
extern const ResourceEntry __stop_vireo_resources[] __attribute__((weak, visibility("hidden")));
}

namespace platform {
namespace {

bool sameName(const char* ascii, std::wstring_view name) {
  size_t at = 0;
  for (; ascii[at] != '\0'; ++at) {
    if (at >= name.size() || static_cast<wchar_t>(static_cast<unsigned char>(ascii[at])) != name[at]) {
      return false;
    }
  }
  return at == name.size();
}

}  // namespace

std::string_view findResource(std::wstring_view type, unsigned id) {
  if (!__start_vireo_resources || !__stop_vireo_resources) return {};
  for (const ResourceEntry* entry = __start_vireo_resources; entry < __stop_vireo_resources; ++entry) {
    if (entry->id != id || !sameName(entry->type, type)) continue;
    if (entry->end <= entry->begin) return {};
    return std::string_view(entry->begin, static_cast<size_t>(entry->end - entry->begin));
  }
  return {};
}

}  // namespace platform
