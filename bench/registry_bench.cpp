// Registry store benchmark: stores of 1, 8 and 64 MiB (keys of four values
// each, as regedit would export them) written into a sandbox profile's
// registry folder, then read through the platform layer: the first lookup
// (the whole file read and indexed), a thousand lookups of an unchanged store,
// and one write (the whole file rewritten atomically).
//
//   build/bin/vireo-registry-bench [--sizes 1,8,64]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry_store.h"
#include "support/sandbox.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kValuesPerKey = 4;
constexpr int kLookups = 1000;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::wstring keyName(int key) { return L"Software\\Vendor\\Product\\Item" + std::to_wstring(key); }

// A store of about `bytes`; returns the number of keys written.
int writeStore(const std::string& file, std::size_t bytes) {
  std::string text = "; Vireo registry store: HKEY_CURRENT_USER\n";
  text.reserve(bytes + 4096);
  int keys = 0;
  while (text.size() < bytes) {
    text += "\n[Software\\Vendor\\Product\\Item" + std::to_string(keys) + "]\n";
    for (int v = 0; v < kValuesPerKey; ++v) {
      const std::string data = std::string(48, static_cast<char>('a' + v)) + std::to_string(keys);
      text += "\"Value" + std::to_string(v) + "\"=\"" + data + "\"\n";
    }
    ++keys;
  }
  vireo::testing::writeHostFile(file, text);
  return keys;
}

std::vector<int> parseSizes(int argc, char** argv) {
  std::vector<int> sizes = {1, 8, 64};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) != "--sizes") continue;
    sizes.clear();
    std::stringstream list(argv[i + 1]);
    for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::atoi(item.c_str()));
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("%8s %9s %14s %16s %12s\n", "store", "keys", "first read ms", "cached lookup us",
              "one write ms");
  for (int mebibytes : parseSizes(argc, argv)) {
    vireo::testing::Sandbox sandbox;
    sandbox.installInProcess();
    const std::string file = sandbox.registryHost() + "/HKEY_CURRENT_USER.reg";
    // Just under the store's size limit at 64 MiB.
    const std::size_t bytes = (static_cast<std::size_t>(mebibytes) << 20) - 4096;
    const int keys = writeStore(file, bytes);

    std::wstring value;
    auto start = Clock::now();
    const DWORD first = platform::registry::readValue(HKEY_CURRENT_USER, keyName(keys - 1),
                                                      L"value3", value);
    const double firstMs = millisecondsSince(start);

    start = Clock::now();
    bool allFound = first == ERROR_SUCCESS;
    for (int i = 0; i < kLookups; ++i) {
      const int key = static_cast<int>((static_cast<long long>(i) * 7919) % keys);
      allFound = allFound && platform::registry::readValue(HKEY_CURRENT_USER, keyName(key),
                                                           L"VALUE1", value) == ERROR_SUCCESS;
    }
    const double lookupUs = millisecondsSince(start) * 1000.0 / kLookups;

    start = Clock::now();
    const bool written = platform::registry::writeValue(HKEY_CURRENT_USER, keyName(keys / 2),
                                                        L"Value0", L"changed") == ERROR_SUCCESS;
    const double writeMs = millisecondsSince(start);

    std::printf("%5d MiB %9d %14.1f %16.1f %12.1f%s\n", mebibytes, keys, firstMs, lookupUs,
                writeMs, allFound && written ? "" : "   (lookups or write FAILED)");
    std::fflush(stdout);
  }
  return 0;
}
