// The flow of the vertical and horizontal layouts: children one after the
// other along one axis. Children with a fixed size along the axis get it
// (kept within their minimum and maximum);
// what is left (less paddings and child padding) is shared evenly by the
// others within their minimum and maximum. Across the axis a child fills the
// container, or sits at the start with its fixed size.
#pragma once

#include <vector>

#include "ui/toolkit/control_ui.h"

namespace DuiLib {

enum class LayoutAxis { Vertical, Horizontal };

// Sets the positions of the non-floating visible `children` inside `inner`.
void layoutLine(LayoutAxis axis, const RECT& inner, int childPadding, const std::vector<CControlUI*>& children);

}  // namespace DuiLib
