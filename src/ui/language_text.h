// Texts of the user interface by identifier, from the toolkit's text table
// (the multi-language table and the language bundle fill it).
#pragma once

#include <string>

// The text of `id` (UTF-8; at most 127 characters of it are used). A missing
// identifier is stored as its own text, so it shows as itself. The reference
// stays valid while the text table lives (entries are never removed; a later
// bundle may replace the text it refers to). UI thread only.
const std::wstring& getLanguageText(const std::string& id);

// Stores (or replaces) the text of `id` in the text table: where the
// multi-language table and the language bundle put their texts. UI thread
// only.
void setLanguageText(const std::wstring& id, const std::wstring& text);
