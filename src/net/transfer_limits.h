// Bounds every transfer of both HTTP stacks keeps, so that no answer can
// grow the process without end, fill the disk or keep a thread forever.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

// The longest address either stack requests (the platform's URL limit).
constexpr std::size_t kMaxUrlLength = 2048;

// An answer kept in memory (the download-resolution document, the game
// configuration, an upload's reply): far above any real one.
constexpr std::uint64_t kMaxMemoryAnswer = 4ull << 20;

// A downloaded file. No Windows program reaches 4 GiB (its executable format
// counts in 32 bits), so neither does a genuine full installer; a body
// without a length, or longer than it said, stops there.
constexpr std::uint64_t kMaxFileDownload = 4ull << 30;

// A transfer that averages less than the floor over a whole trickle window
// is ended: one byte every second and a half would otherwise hold the
// installer forever, while a slow download that keeps moving is never cut.
constexpr std::uint64_t kTrickleFloorBytesPerSecond = 1024;
constexpr std::uint32_t kTrickleWindowMs = 60000;  // named time-out "trickleWindow"

// libcurl's stall rule, as the second stack's receive time-out: no byte
// for this long ends the attempt.
constexpr std::uint32_t kCurlStallMs = 15000;  // named time-out "curlStall"

}  // namespace net
