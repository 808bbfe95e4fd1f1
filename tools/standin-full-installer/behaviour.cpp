/*
 * Parses the comma-separated behaviour text into a Behaviour, starting from the defaults on each
 * call.
 */
#include "behaviour.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace standin {
namespace {

bool parseInteger(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  // strtoll sets errno on overflow, and end must reach the end of the text, so "12x" and
  // out-of-range values fail.
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

}  // namespace

bool parseBehaviour(const char* text, Behaviour& behaviour, std::string& error) {
  // Reset first so that a failed or partial parse never keeps fields from an earlier call; the raw
  // text is kept even when parsing fails.
  behaviour = {};
  behaviour.text = text ? text : "";
  std::stringstream items(behaviour.text);
  std::string item;
  // An empty text yields no items and stays Succeed; an empty item between commas matches nothing
  // and is rejected. Later items override earlier ones: "fail=5,ok" ends as Succeed.
  while (std::getline(items, item, ',')) {
    std::string name = item.substr(0, item.find('='));
    std::string value = item.find('=') == std::string::npos ? "" : item.substr(item.find('=') + 1);
    long long number = 0;
    if (item == "ok") {
      behaviour.outcome = Behaviour::Outcome::Succeed;
    } else if (item == "hang") {
      behaviour.outcome = Behaviour::Outcome::Hang;
    } else if (item == "crash") {
      behaviour.outcome = Behaviour::Outcome::Crash;
    } else if (item == "instant") {
      behaviour.instant = true;
    } else if (name == "fail" && parseInteger(value, std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max(), number)) {
      behaviour.outcome = Behaviour::Outcome::Fail;
      behaviour.errorCode = static_cast<std::int32_t>(number);
    } else if (name == "slow" && parseInteger(value, 0, 600000, number)) {
      behaviour.slowMs = static_cast<std::uint32_t>(number);
    } else {
      error = "unknown behaviour \"" + item + "\" in " + kBehaviourVariable +
              " (ok, fail=N, hang, crash, slow=MS, instant)";
      return false;
    }
  }
  return true;
}

}  // namespace standin
