/*
 * Computes the game page's labels and bar values from byte counts and percentages; every function
 * is free of state.
 */
#include "ui/game_progress_text.h"

#include <climits>

namespace game_progress_text {
namespace {

constexpr std::int64_t kMebibyte = 1048576;
constexpr std::int64_t kKibibyte = 1024;
constexpr int kSmallestShownPercent = 3;
constexpr int kLargestShownPercent = 99;

}  // namespace

std::wstring downloadLabel(int index, int count) {
  std::wstring label = L"正在下载游戏 ...";
  if (count >= 2) label += L" (" + std::to_wstring(index) + L"/" + std::to_wstring(count) + L")";
  return label;
}

int percentOf(std::int64_t received, std::int64_t total) {
  if (total <= 0) return 0;
  const double percent = static_cast<double>(received) / static_cast<double>(total) * 100.0;
  // Clamps before the cast, which would be out of range for huge ratios. Example: 512 of 2048
  // bytes gives 25.
  if (percent >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (percent <= 0) return 0;
  return static_cast<int>(percent);
}

std::wstring downloadedText(std::int64_t received, std::int64_t total) {
  const std::int64_t receivedMiB = received / kMebibyte;
  const std::wstring done = receivedMiB != 0 ? std::to_wstring(receivedMiB) + L"M"
                                             : std::to_wstring(received / kKibibyte) + L"KB";
  return done + L"<c 8a8a8c> / " + std::to_wstring(total / kMebibyte) + L"M</c>";
}

int barValue(int percent) {
  if (percent == 1 || percent == 2) return kSmallestShownPercent;
  if (percent >= 100) return kLargestShownPercent;
  return percent;
}

int nextInstallStagePercent(int percent) {
  if (percent < 2) return kSmallestShownPercent;
  // Traced: 0 or 1 gives 3, 96 gives 97, 97 gives 98, and 98 stays 98.
  return percent + 1 > kLastInstallStagePercent - 1 ? kLastInstallStagePercent : percent + 1;
}

}  // namespace game_progress_text
