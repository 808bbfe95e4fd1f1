// The seven-colour palette of the "bkcolorIndex" attribute. The skin's
// "colors.ini" may replace entries in its [palette] section ("3=#FF36363D");
// it is read through the file source the first time a colour is asked for,
// and again after reload(). UI thread only.
#pragma once

#include "ui/toolkit/ui_types.h"

namespace DuiLib {

class Palette {
 public:
  static constexpr int kSize = 7;

  // The colour of `index`; false for an index outside 0..6.
  static bool color(int index, UiColor& out);
  // Forgets the override so that "colors.ini" is read again (a new skin).
  static void reload();
};

}  // namespace DuiLib
