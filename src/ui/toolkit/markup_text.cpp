/*
 * Turns label markup into plain text plus spans in one pass, keeping open runs on a stack. A
 * bracket that does not form a valid tag is copied as a single character. Spans come out in the
 * order their runs close, with runs still open at the end last.
 */
#include "ui/toolkit/markup_text.h"

#include "ui/toolkit/attribute_text.h"

namespace DuiLib {
namespace {

// The tag letter lets a closing tag find the innermost run of its own kind.
struct OpenRun {
  MarkupSpan span;
  wchar_t tag;
};

// Reads the tag starting at `markup[at]` == '<'; returns its end (one past
// '>') or npos when it is not a tag of the language.
size_t readTag(const std::wstring& markup, size_t at, wchar_t& name, bool& closing, std::wstring& argument) {
  size_t close = markup.find(L'>', at);
  if (close == std::wstring::npos) return std::wstring::npos;
  std::wstring inner = markup.substr(at + 1, close - at - 1);
  closing = !inner.empty() && inner[0] == L'/';
  if (closing) inner.erase(0, 1);
  if (inner.empty()) return std::wstring::npos;
  name = inner[0];
  if (name != L'c' && name != L'u' && name != L'f' && name != L'n') return std::wstring::npos;
  // Only a one-letter name followed by nothing or a space is a tag: "<cx>" and "<c#f00>" are text.
  if (inner.size() > 1 && inner[1] != L' ') return std::wstring::npos;
  // Everything after the space is the argument, unparsed here: "<f 2>" gives name f and argument
  // "2".
  argument = inner.size() > 2 ? inner.substr(2) : L"";
  return close + 1;
}

}  // namespace

MarkupText parseMarkup(const std::wstring& markup) {
  MarkupText out;
  std::vector<OpenRun> open;
  for (size_t at = 0; at < markup.size();) {
    if (markup[at] != L'<') {
      out.text.push_back(markup[at++]);
      continue;
    }
    wchar_t name;
    bool closing;
    std::wstring argument;
    size_t next = readTag(markup, at, name, closing, argument);
    bool accepted = next != std::wstring::npos;
    if (accepted && closing) {
      // Ends the innermost open run of this kind; a stray closing tag is dropped.
      for (size_t i = open.size(); i-- > 0;) {
        if (open[i].tag != name) continue;
        open[i].span.end = out.text.size();
        out.spans.push_back(open[i].span);
        open.erase(open.begin() + static_cast<long>(i));
        break;
      }
    } else if (accepted && name == L'n') {
      out.text.push_back(L'\n');
    } else if (accepted) {
      OpenRun run{{}, name};
      run.span.begin = out.text.size();
      if (name == L'f') {
        run.span.kind = MarkupSpan::Kind::Font;
        // A font tag needs a non-negative integer; "<f x>" or "<f -1>" becomes text.
        accepted = parseInt(argument, run.span.font) && run.span.font >= 0;
      } else {
        run.span.kind = name == L'c' ? MarkupSpan::Kind::Color : MarkupSpan::Kind::Underline;
        UiColor color = 0;
        // A colour that parses is kept; otherwise only an underline with no argument stays valid,
        // keeping colour 0, the text's colour.
        if (parseColor(argument, color)) run.span.color = color;
        else accepted = name == L'u' && argument.empty();
      }
      if (accepted) open.push_back(run);
    }
    if (!accepted) {
      // A rejected tag emits only its "<", and scanning resumes at the next character, so the rest
      // of the bracket comes through as plain text.
      out.text.push_back(markup[at++]);
      continue;
    }
    at = next;
  }
  for (auto& run : open) {
    run.span.end = out.text.size();
    out.spans.push_back(run.span);
  }
  return out;
}

}  // namespace DuiLib
