// The product's editions and the type names that the first piece of the
// installer's file name carries for them.
#pragma once

#include <optional>
#include <string>

// An edition, by the number of its catalogue row. A number outside 1 to 5
// (a value read from elsewhere) reads as row 0.
enum class Edition : int {
  Vireo3 = 0,
  Vireo4 = 1,
  Vireo64 = 2,
  Vireo9 = 3,     // the default
  Vireo5 = 4,     // the 32-bit capable edition: shares Vireo4's folder and key
  Vireo5x64 = 5,  // shares Vireo64's folder, key and shortcut
};

namespace launch {

// The edition of a type name that is already lower-cased ("vireo9" ->
// Edition::Vireo9); nothing for any other text.
std::optional<Edition> editionOfType(const std::wstring& lowerCaseType);

}  // namespace launch
