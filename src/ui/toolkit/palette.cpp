/*
 * Builds the colour table lazily: the defaults first, then any entries from the [palette] section
 * of the skin's colors.ini. The table lives in one function-local static State that color() and
 * reload() share. color() loads it on the first lookup and again on the first lookup after
 * reload() clears the loaded flag.
 */
#include "ui/toolkit/palette.h"

#include <array>
#include <sstream>

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/resources.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace DuiLib {
namespace {

// These are the fallback colours, one per index. load() restores them before every parse, so an
// entry removed from the file goes back to its default.
constexpr std::array<UiColor, Palette::kSize> kDefaults = {
    0xFFFFFFFF, 0xFFF2F2F2, 0xFF4B4B52, 0xFF36363D, 0xFF28282E, 0xFF1E1E23, 0xFF2F80ED};

struct State {
  bool loaded = false;
  std::array<UiColor, Palette::kSize> colors = kDefaults;
};

State& state() {
  static State s;
  return s;
}

void load(State& s) {
  s.colors = kDefaults;
  // The flag is set before the file is read, so a missing file or an absent file source is not
  // retried on every lookup; the defaults then stay.
  s.loaded = true;
  auto bytes = readSkinFile(L"colors.ini");
  if (!bytes) return;
  std::wistringstream lines(utility::ustring::utf8ToWide(*bytes));
  std::wstring line;
  bool inPalette = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
    if (line[0] == L'[') {
      // rfind(..., 0) is a prefix test, so "[palette] ; note" still enters the section, and any
      // other header leaves it.
      inPalette = line.rfind(L"[palette]", 0) == 0;
      continue;
    }
    size_t eq = line.find(L'=');
    int index;
    UiColor color;
    // For example, "3=#FF36363D" sets entry 3, while an index outside 0..6, a missing '=' or a bad
    // colour skips the line. Skipped lines are logged only inside the palette section.
    if (!inPalette || eq == std::wstring::npos || !parseInt(line.substr(0, eq), index) ||
        !parseColor(line.substr(eq + 1), color) || index < 0 || index >= Palette::kSize) {
      if (inPalette) VLOG(L"colors.ini: line ignored: %ls", line.c_str());
      continue;
    }
    s.colors[static_cast<size_t>(index)] = color;
  }
}

}  // namespace

bool Palette::color(int index, UiColor& out) {
  if (index < 0 || index >= kSize) return false;
  State& s = state();
  // The index is checked before loading, so an out-of-range index never causes the file to be
  // read.
  if (!s.loaded) load(s);
  out = s.colors[static_cast<size_t>(index)];
  return true;
}

// This only clears the flag; the file is read on the next color() call, not here.
void Palette::reload() { state().loaded = false; }

}  // namespace DuiLib
