// Reading attribute values of layout files: numbers, lists of numbers,
// colours, booleans, and the key='value' lists of image attributes.
// A value that cannot be read yields false and leaves the output alone.
#pragma once

#include <map>
#include <string>

#include "ui/toolkit/ui_types.h"

namespace DuiLib {

bool parseInt(const std::wstring& text, int& value);
bool parseBool(const std::wstring& text);  // "true" (any case) or "1"
// "l,t,r,b" (missing trailing numbers are 0).
bool parseRect(const std::wstring& text, RECT& rect);
// "w,h".
bool parseSize(const std::wstring& text, SIZE& size);
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB"; the "#" may be left out.
bool parseColor(const std::wstring& text, UiColor& color);
// "file='a.png' source='0,0,1,1'": keys to values. A text without "=" is
// one plain file name (key "file").
std::map<std::wstring, std::wstring> parseKeyValueList(const std::wstring& text);

}  // namespace DuiLib
