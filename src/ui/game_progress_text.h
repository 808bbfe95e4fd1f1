// The texts of the game page: the download's label with the game's number,
// the received and total size, the progress bar's value, and the install
// stage's percentage, which the page's timer advances.
#pragma once

#include <cstdint>
#include <string>

namespace game_progress_text {

// Where the install stage's percentage stops (its timer ends there).
constexpr int kLastInstallStagePercent = 98;

// "正在下载游戏 ..." and, with two games or more, " (index/count)".
std::wstring downloadLabel(int index, int count);

// received / total × 100, truncated; 0 while the total is not known.
int percentOf(std::int64_t received, std::int64_t total);

// "900KB<c 8a8a8c> / 2M</c>": whole mebibytes received ("M"), or whole
// kibibytes below one mebibyte ("KB"), then the total's whole mebibytes in
// grey.
std::wstring downloadedText(std::int64_t received, std::int64_t total);

// The bar: 3 for 1 and 2 %, 99 from 100 % on, the percentage otherwise.
int barValue(int percent);

// The install stage's next percentage: 3 after the first tick, then one
// more each tick up to kLastInstallStagePercent.
int nextInstallStagePercent(int percent);

}  // namespace game_progress_text
