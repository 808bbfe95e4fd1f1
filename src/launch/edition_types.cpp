/*
 * Maps an already lower-cased installer type name to its Edition by scanning a fixed table in
 * order; any text that matches no row yields nothing.
 */
#include "launch/edition_types.h"

namespace launch {
namespace {

struct EditionType {
  const wchar_t* name;
  Edition edition;
};

constexpr EditionType kEditionTypes[] = {
    {L"vireo3", Edition::Vireo3}, {L"vireo4", Edition::Vireo4},
    {L"vireo64", Edition::Vireo64}, {L"vireo9", Edition::Vireo9},
    {L"vireo5", Edition::Vireo5}, {L"vireo5(64)", Edition::Vireo5x64},
};

}  // namespace

std::optional<Edition> editionOfType(const std::wstring& lowerCaseType) {
  for (const auto& type : kEditionTypes) {
    // The comparison is exact, so "vireo5(64)" finds only its own row and never Vireo5.
    if (lowerCaseType == type.name) return type.edition;
  }
  return std::nullopt;
}

}  // namespace launch
