/*
 * Formats the main window's download and install progress strings from raw counters; each function
 * is independent and keeps no state.
 */
#include "ui/download_progress_text.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace progress_text {
namespace {

constexpr std::uint32_t kMebibyte = 1048576;
constexpr std::uint32_t kKibibyte = 1024;
constexpr std::size_t kNumberUnits = 24;

// A quotient taken as a single-precision number, without decimals ("%0.0f").
std::wstring wholeNumber(std::uint32_t bytes, std::uint32_t unit) {
  const float quotient = static_cast<float>(bytes) / static_cast<float>(unit);
  wchar_t text[kNumberUnits];
  // Rounds rather than truncates: 2,000,000 bytes over 1,048,576 is about 1.91 and prints as "2".
  std::swprintf(text, kNumberUnits, L"%0.0f", static_cast<double>(quotient));
  return text;
}

}  // namespace

std::wstring downloadedText(int received, int total) {
  const auto got = static_cast<std::uint32_t>(received);
  const auto all = static_cast<std::uint32_t>(total);
  // Negative inputs become large unsigned counts here, so only an exact 0 gives the empty text.
  if (got == 0 || all == 0) return L"";
  std::wstring done;
  if (got >= kMebibyte) {
    done = wholeNumber(got, kMebibyte) + L"M";
  } else if (got >= kKibibyte) {
    done = wholeNumber(got, kKibibyte) + L"KB";
  } else {
    done = std::to_wstring(got) + L"B";
  }
  return done + L"<c 8a8a8c> / " + wholeNumber(all, kMebibyte) + L"M</c>";
}

int downloadBarValue(int percent) { return std::max(percent, kSmallestBarValue); }

std::wstring percentText(int percent) { return std::to_wstring(percent) + L"%"; }

// Traced: 85 gives 90, 89 gives 94, and 90 gives 91.
int nextInstallPercent(int percent) { return percent + (percent < 90 ? 5 : 1); }

}  // namespace progress_text
