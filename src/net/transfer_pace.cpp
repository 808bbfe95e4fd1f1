/*
 * Sorts each byte-count sample into Moving, Stalled (count unchanged for the stall time-out) or
 * Trickling (a full window averaged below the floor); a window that passes restarts from the
 * current count and time.
 */
#include "net/transfer_pace.h"

#include "net/transfer_limits.h"
#include "platform/machine_profile.h"

namespace net {

TransferPace::TransferPace(std::uint32_t stallMs, std::uint32_t windowMs,
                           std::uint64_t floorBytesPerSecond)
    : stallMs_(stallMs),
      windowMs_(windowMs),
      floor_(floorBytesPerSecond),
      lastProgress_(Clock::now()),
      windowStart_(lastProgress_) {}

TransferPace TransferPace::forDownloads(std::uint32_t stallMs) {
  return TransferPace(stallMs, platform::scaledWaitMs("trickleWindow", kTrickleWindowMs),
                      kTrickleFloorBytesPerSecond);
}

TransferPace::Verdict TransferPace::observe(std::uint64_t bytes, Clock::time_point now) {
  if (bytes != lastBytes_) {
    lastBytes_ = bytes;
    lastProgress_ = now;
  } else if (stallMs_ > 0 && now - lastProgress_ >= std::chrono::milliseconds(stallMs_)) {
    return Verdict::Stalled;
  }
  const auto elapsed = now - windowStart_;
  if (elapsed < std::chrono::milliseconds(windowMs_)) return Verdict::Moving;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Example: a 60000 ms window and a 1024 B/s floor, sampled after 70 s, need 71680 new bytes;
  // 50000 gives Trickling. The window is not reset then, so later samples keep judging from the
  // same start.
  if (static_cast<double>(bytes - windowBytes_) < static_cast<double>(floor_) * seconds) {
    return Verdict::Trickling;
  }
  windowBytes_ = bytes;
  windowStart_ = now;
  return Verdict::Moving;
}

}  // namespace net
