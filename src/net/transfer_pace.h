// Watches how a transfer moves: "stalled" when nothing arrived for the stall
// time-out, "trickling" when a whole trickle window brought less than the
// floor on average. Fed with the running byte count on the transferring
// thread; not thread-safe.
//
//   net::TransferPace pace = net::TransferPace::forDownloads(stallMs);
//   if (pace.observe(bytesSoFar) != net::TransferPace::Verdict::Moving) abort();
#pragma once

#include <chrono>
#include <cstdint>

namespace net {

class TransferPace {
 public:
  enum class Verdict { Moving, Stalled, Trickling };
  using Clock = std::chrono::steady_clock;

  // `stallMs` 0: no stall rule (the caller has its own).
  TransferPace(std::uint32_t stallMs, std::uint32_t windowMs, std::uint64_t floorBytesPerSecond);

  // The stall time-out given, the window and floor of the profile
  // ("trickleWindow") and kTrickleFloorBytesPerSecond.
  static TransferPace forDownloads(std::uint32_t stallMs);

  Verdict observe(std::uint64_t bytes) { return observe(bytes, Clock::now()); }
  Verdict observe(std::uint64_t bytes, Clock::time_point now);

  std::uint32_t stallMs() const { return stallMs_; }
  std::uint32_t windowMs() const { return windowMs_; }
  std::uint64_t floorBytesPerSecond() const { return floor_; }

 private:
  std::uint32_t stallMs_;
  std::uint32_t windowMs_;
  std::uint64_t floor_;
  std::uint64_t lastBytes_ = 0;
  Clock::time_point lastProgress_;
  std::uint64_t windowBytes_ = 0;
  Clock::time_point windowStart_;
};

}  // namespace net
