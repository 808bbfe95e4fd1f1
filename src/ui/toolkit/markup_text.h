// The label markup: the text of a label with "showhtml" on, split into plain
// text and styled spans.
//
//   <c #RRGGBB> ... </c>   a run in that colour ("#" optional)
//   <u #RRGGBB> ... </u>   an underlined run in that colour (colour optional)
//   <f N> ... </f>         a run in font N of the window
//   <n>                    a line break
//
// Runs nest; a closing tag ends the innermost open run of its kind, and runs
// still open at the end close there. Anything else in angle brackets
// (an unknown tag, a tag with a broken argument, a lone "<") is text.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/ui_types.h"

namespace DuiLib {

struct MarkupSpan {
  enum class Kind { Color, Underline, Font };
  Kind kind = Kind::Color;
  size_t begin = 0;  // character offsets into MarkupText::text
  size_t end = 0;
  UiColor color = 0;  // Color, Underline (0: the text's colour)
  int font = -1;      // Font
};

struct MarkupText {
  std::wstring text;
  std::vector<MarkupSpan> spans;
};

MarkupText parseMarkup(const std::wstring& markup);

}  // namespace DuiLib
