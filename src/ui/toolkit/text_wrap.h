// Line breaking of wrapped text the way the skin's layouts expect it (the
// rule of Windows' text drawing): a line ends at the last break opportunity
// at which its text, without the spaces that end it, fits the width; those
// spaces hang past the edge and are not drawn. Pango counts such spaces
// against the width and moves the word before a long run of them onto the
// next line, so a layout that pushes a sentence onto the next line with
// spaces would lose its last word to that line too.
#pragma once

#include <pango/pango.h>

#include <cstddef>
#include <vector>

#include "ui/toolkit/markup_text.h"

namespace DuiLib {

// Where a line ends: its visible text ends at `lineEnd`, the next line
// starts at `nextStart` (the spaces between are dropped). Character offsets.
struct LineCut {
  size_t lineEnd = 0;
  size_t nextStart = 0;
};

// The cuts of the text of `unwrapped` (a layout of the text without a
// width) for lines of `width` pixels. `byteAt` maps each character offset
// (and the end) to its UTF-8 byte offset. Right-to-left paragraphs are left
// to Pango (no cuts).
std::vector<LineCut> lineCutsForWidth(PangoLayout* unwrapped, const std::vector<int>& byteAt, int width);

// The text with a line break at every cut and the hanging spaces removed;
// the styled spans keep covering the same characters.
MarkupText applyLineCuts(const MarkupText& text, const std::vector<LineCut>& cuts);

}  // namespace DuiLib
