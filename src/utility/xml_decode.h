// Decoding of XML attribute values and text: the five named references and
// numeric character references. Everything else stays as written.
#pragma once

#include <string>
#include <string_view>

namespace utility::xml {

// "&lt;" "&amp;" "&gt;" "&apos;" "&quot;" become < & > ' ". "&#65;" and
// "&#x41;" (at most 7 digits after "&#", x included, then ";") become the
// character with that code when it is a Unicode character other than 0.
// Any other ampersand stays, and so do line ends and white space.
std::wstring decodeXml(std::wstring_view raw);

}  // namespace utility::xml
