// The scanner of the XML reader: reads one token (a tag, a comment, a run of
// text ...) at a time from a wide text. It decides where each token ends and
// reports malformed tokens; it builds nothing.
//
//   | at the offset                          | kind                  | ends                         |
//   |----------------------------------------|-----------------------|------------------------------|
//   | "<" + A-Z, a code above 96, "_" or ":" | StartTag / EmptyTag   | ">" outside quoted values    |
//   | "</"                                   | EndTag                | the next ">"                 |
//   | "<?"                                   | ProcessingInstruction | "?>"                         |
//   | "<!--"                                 | Comment               | "-->"                        |
//   | "<![C"                                 | Cdata                 | "]]>"                        |
//   | "<!D"                                  | Doctype               | ">" outside quotes and [...] |
//   | "<!E", "<!A", "<!N"                    | Declaration           | the next ">"                 |
//   | any other character                    | Text / WhiteSpace     | before the next "<"          |
//   | the end of the text                    | End                   |                              |
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utility::xml {

enum class TokenKind {
  StartTag,
  EmptyTag,  // a start tag ending in "/>" (the slash not part of an unquoted value)
  EndTag,
  ProcessingInstruction,
  Comment,
  Cdata,
  Doctype,
  Declaration,
  Text,
  WhiteSpace,  // text made only of space, tab, LF and CR
  Error,       // malformed or cut off by the end of the text
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  size_t start = 0;
  size_t length = 0;
};

// The token at `offset`. For an Error token the error text is written to
// `error` when it is given and still empty ("Incorrect %s at offset %d",
// "%s at offset %d unterminated"); the token then covers the characters
// that were looked at, so scanning goes on after it.
Token scanToken(std::wstring_view text, size_t offset, std::wstring* error);

// Where the name of a tag that starts at `nameStart` ends: the first space,
// tab, LF, CR, slash or ">" (or the end of the text).
size_t nameEnd(std::wstring_view text, size_t nameStart);

bool isXmlSpace(wchar_t c);

}  // namespace utility::xml
