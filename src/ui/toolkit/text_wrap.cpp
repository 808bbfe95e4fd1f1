/*
 * Does word wrapping by hand for the renderer. lineCutsForWidth walks each left-to-right line of
 * an unwrapped Pango layout and uses Pango's break attributes and x positions to choose where an
 * over-wide line breaks. applyLineCuts then rewrites the markup text with '\n' at each cut, drops
 * the spaces before it, and remaps the span offsets. makeLayout calls the two in that order and
 * lays out the result again.
 */
#include "ui/toolkit/text_wrap.h"

#include <algorithm>

namespace DuiLib {

std::vector<LineCut> lineCutsForWidth(PangoLayout* unwrapped, const std::vector<int>& byteAt, int width) {
  std::vector<LineCut> cuts;
  int attrCount = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(unwrapped, &attrCount);
  // There is one log attribute per character plus one for the end, so its count must equal
  // byteAt's size; otherwise, or with no width, no cuts are made.
  if (byteAt.empty() || static_cast<size_t>(attrCount) != byteAt.size() || width <= 0) return cuts;
  const int limit = width * PANGO_SCALE;
  auto charAt = [&](int byte) {
    // This maps a byte offset back to its character index by binary search in the ascending
    // byteAt.
    return static_cast<size_t>(std::lower_bound(byteAt.begin(), byteAt.end(), byte) - byteAt.begin());
  };

  for (GSList* item = pango_layout_get_lines_readonly(unwrapped); item; item = item->next) {
    PangoLayoutLine* line = static_cast<PangoLayoutLine*>(item->data);
    // Only left-to-right lines are cut; all other lines are left to Pango.
    if (line->resolved_dir != PANGO_DIRECTION_LTR) continue;
    const size_t begin = charAt(line->start_index);
    const size_t end = charAt(line->start_index + line->length);
    // The x of the leading edge of character i (i == end: the line's end).
    auto x = [&](size_t i) {
      int value = 0;
      if (i < end) pango_layout_line_index_to_x(line, byteAt[i], FALSE, &value);
      else if (i > begin) pango_layout_line_index_to_x(line, byteAt[i - 1], TRUE, &value);
      return value;
    };
    auto withoutTrailingSpaces = [&](size_t from, size_t to) {
      while (to > from && attrs[to - 1].is_white) --to;
      return to;
    };
    auto fits = [&](size_t from, size_t to) { return x(to) - x(from) <= limit; };

    size_t start = begin;
    // Each pass cuts one line; the loop repeats on the rest of the line until that rest fits.
    while (start < end && !fits(start, withoutTrailingSpaces(start, end))) {
      size_t cut = 0;
      // This takes the last word break whose text before it, spaces aside, still fits; the first
      // break that does not fit ends the search.
      for (size_t b = start + 1; b < end; ++b) {
        if (!attrs[b].is_line_break) continue;
        const size_t visibleEnd = withoutTrailingSpaces(start, b);
        if (visibleEnd == start) continue;
        if (!fits(start, visibleEnd)) break;
        cut = b;
      }
      if (!cut) {  // not even a word fits: break inside it, at least one character per line
        for (size_t b = start + 1; b < end; ++b) {
          if (!attrs[b].is_char_break) continue;
          // The first character break is always taken, so each line advances by at least one
          // character; further breaks are taken while they fit.
          if (cut && !fits(start, b)) break;
          cut = b;
        }
        // If no character break is left, the rest stays as one over-wide line.
        if (!cut) break;
      }
      // For example, in "ab cd" with room for "ab", the cut at 3 gives {2,3}, so the space at 2 is
      // dropped.
      cuts.push_back({withoutTrailingSpaces(start, cut), cut});
      start = cut;
    }
  }
  return cuts;
}

MarkupText applyLineCuts(const MarkupText& text, const std::vector<LineCut>& cuts) {
  MarkupText out;
  const size_t length = text.text.size();
  // New offsets of every old one: before and after a line break put there.
  std::vector<size_t> before(length + 1), after(length + 1);
  size_t next = 0;
  for (size_t i = 0; i <= length; ++i) {
    before[i] = out.text.size();
    // Characters from lineEnd up to nextStart are the spaces removed at a cut.
    const bool dropped = next < cuts.size() && i >= cuts[next].lineEnd && i < cuts[next].nextStart;
    if (next < cuts.size() && i == cuts[next].nextStart) {
      out.text += L'\n';
      ++next;
    }
    after[i] = out.text.size();
    // The newline is written before the character at nextStart.
    if (i < length && !dropped) out.text += text.text[i];
  }
  for (MarkupSpan span : text.spans) {
    span.begin = after[span.begin];
    // A span starts after any newline inserted at its start and ends before one at its end, and
    // never ends before it begins. For example, in "ab cd" cut at {2,3}, the span 3..5 becomes
    // 3..5 in "ab\ncd".
    span.end = std::max(span.begin, before[span.end]);
    out.spans.push_back(span);
  }
  return out;
}

}  // namespace DuiLib
