// The system's named waits: one row each, with the name a machine profile
// uses to shorten it ("timeouts": {"installerWait": 400}) and its default.
// Code waits with platform::waitMs(Timeout::installerWait), so a misspelt
// name does not compile; the profile reader accepts exactly these names.
//
// Adding a wait: one enumerator and one row in the same place of the table
// (the build checks that they agree); the README lists the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class Timeout {
  installerWait,
  reporterWake,
  reporterStop,
  curlConnect,
  curlMemory,
  httpReceive,
  curlStall,
  trickleWindow,
  defaultUrlTick,
  threadStop,
  downloaderCancel,
  identityMutex,
  taskkillWait,
  consoleInstallWait,
  environmentCheck,
  noNetworkRetry,
  exitPause,
  gameOfferWait,
  count,  // not a wait: the number of them, so that the table cannot miss one
};

struct TimeoutRow {
  Timeout id;
  std::string_view name;   // the profile's key
  std::uint32_t defaultMs;
  std::string_view what;
};

inline constexpr std::array kTimeouts = {
    TimeoutRow{Timeout::installerWait, "installerWait", 180000, "the full installer's process"},
    TimeoutRow{Timeout::reporterWake, "reporterWake", 300000, "the reporter's periodic wake-up"},
    TimeoutRow{Timeout::reporterStop, "reporterStop", 5000, "the reporter thread at shutdown"},
    TimeoutRow{Timeout::curlConnect, "curlConnect", 8000, "libcurl's connection limit"},
    TimeoutRow{Timeout::curlMemory, "curlMemory", 8000, "a libcurl GET into memory, in all"},
    TimeoutRow{Timeout::httpReceive, "httpReceive", 15000, "the second stack's receive limit"},
    TimeoutRow{Timeout::curlStall, "curlStall", 15000,
               "libcurl: no byte for this long ends a transfer"},
    TimeoutRow{Timeout::trickleWindow, "trickleWindow", 60000,
               "both stacks: a transfer averaging under 1 KiB/s over this window ends"},
    TimeoutRow{Timeout::defaultUrlTick, "defaultUrlTick", 1000, "the default-address timer"},
    TimeoutRow{Timeout::threadStop, "threadStop", 1000, "each model thread at teardown"},
    TimeoutRow{Timeout::downloaderCancel, "downloaderCancel", 2000,
               "the second stack's cancel wait"},
    TimeoutRow{Timeout::identityMutex, "identityMutex", 3000,
               "retries for the machine identity's mutex"},
    TimeoutRow{Timeout::taskkillWait, "taskkillWait", 2000, "ending a process by name"},
    TimeoutRow{Timeout::consoleInstallWait, "consoleInstallWait", 120000,
               "the emulator console's package installation"},
    TimeoutRow{Timeout::environmentCheck, "environmentCheck", 1000,
               "the shortest environment check"},
    TimeoutRow{Timeout::noNetworkRetry, "noNetworkRetry", 1000,
               "the pause before a repeated no-network answer"},
    TimeoutRow{Timeout::exitPause, "exitPause", 1000, "the pause before the process ends"},
    TimeoutRow{Timeout::gameOfferWait, "gameOfferWait", 30000,
               "the customisation's wait for a game configuration still being fetched"},
};

namespace detail {
constexpr bool rowsFollowTheEnumeration() {
  for (std::size_t i = 0; i < kTimeouts.size(); ++i) {
    if (static_cast<std::size_t>(kTimeouts[i].id) != i) return false;
  }
  return true;
}
}  // namespace detail
static_assert(kTimeouts.size() == static_cast<std::size_t>(Timeout::count) &&
                  detail::rowsFollowTheEnumeration(),
              "every Timeout has one row, in the order of the enumeration");

constexpr const TimeoutRow& timeoutRow(Timeout id) {
  return kTimeouts[static_cast<std::size_t>(id)];
}

// The row of a profile key; nothing for an unknown name.
constexpr std::optional<Timeout> timeoutNamed(std::string_view name) {
  for (const TimeoutRow& row : kTimeouts) {
    if (row.name == name) return row.id;
  }
  return std::nullopt;
}

// The wait in milliseconds: the profile's value for it when it names one,
// else the default scaled by the profile's timeScale (never below 1 ms).
std::uint32_t waitMs(Timeout id);

}  // namespace platform
