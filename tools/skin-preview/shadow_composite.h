// The main window as a user sees it on a composited desktop: the shadow
// window behind it, placed and fitted as the main window places it (49
// pixels left, 41 above, 98 wider and 100 taller; its content 96 narrower
// and lower than itself), over a plain desktop colour.
#pragma once

#include <filesystem>

namespace skin_preview {

bool writeMainWindowOnShadow(const std::filesystem::path& file, double scale);

}  // namespace skin_preview
