// The texts the main window shows while the full installer downloads and
// installs: the received and total size, the progress bar's value and the
// simulated install percentage.
#pragma once

#include <string>

namespace progress_text {

// The smallest value the progress bar shows during the download.
constexpr int kSmallestBarValue = 3;

// "35M<c 8a8a8c> / 512M</c>": what has arrived (in M from 1,048,576 bytes, in
// KB from 1,024 bytes, in B below), then the total in M in grey. The counts
// are the low 32 bits of the byte counts, read as unsigned. Empty when either
// is 0.
std::wstring downloadedText(int received, int total);

// The percentage on the bar: at least kSmallestBarValue.
int downloadBarValue(int percent);

// "42%".
std::wstring percentText(int percent);

// The simulated install percentage after `percent`: 5 more below 90, then
// 1 more (the display caps it at 99).
int nextInstallPercent(int percent);

}  // namespace progress_text
