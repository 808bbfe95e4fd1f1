/*
 * Checks the OS facts that the platform layer reports: Windows version, 64-bit, network adapters,
 * connectivity and GUIDs. It first checks them with no profile and then with profiles written by a
 * Sandbox. ProfileScope installs the sandbox's profile for the test, and rewriteProfile followed
 * by installInProcess replaces it mid-test. The adapter test compares adapterAddresses against
 * /sys/class/net read directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/os_facts.h"
#include "probe_support.h"

namespace {

using vireo::testing::ProfileScope;
using vireo::testing::Sandbox;

// With no profile the real version is 10.0.19045 but the reported one is 6.2, and 64-bit follows
// this build's pointer size.
TEST(OsFacts, DefaultsAreWindows10On64BitMachines) {
  platform::installMachineProfile({});
  auto real = platform::realWindowsVersion();
  EXPECT_EQ(real.major, 10u);
  EXPECT_EQ(real.minor, 0u);
  EXPECT_EQ(real.build, 19045u);
  auto reported = platform::reportedWindowsVersion();
  EXPECT_EQ(reported.major, 6u);
  EXPECT_EQ(reported.minor, 2u);
  EXPECT_EQ(platform::is64BitWindows(), sizeof(void*) == 8);
}

TEST(OsFacts, TheProfileNamesVersionAdaptersAndConnectivity) {
  Sandbox sandbox({{'C', ""}},
                  "\"windows\": {\"major\": 6, \"minor\": 1, \"build\": 7601, \"is64Bit\": false},\n"
                  "  \"adapters\": [\"00-1A-2B-3C-4D-5E\", \"00:00:00:00:00:00\", \"0102\"],\n"
                  "  \"connected\": false");
  ProfileScope scope(sandbox);
  auto real = platform::realWindowsVersion();
  EXPECT_EQ(real.build, 7601u);
  auto reported = platform::reportedWindowsVersion();
  EXPECT_EQ(reported.major, 6u);
  // For 6.1 the reported version equals the real one, unlike the 6.2 reported under the defaults.
  EXPECT_EQ(reported.minor, 1u) << "Windows 7 reports itself";
  EXPECT_FALSE(platform::is64BitWindows());
  EXPECT_FALSE(platform::isConnected());
  auto adapters = platform::adapterAddresses();
  ASSERT_EQ(adapters.size(), 3u);
  // Each address is padded with zeros to 8 bytes, so "0102" fills only the first two.
  EXPECT_EQ(adapters[0], (std::array<std::uint8_t, 8>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}));
  EXPECT_EQ(adapters[1], (std::array<std::uint8_t, 8>{}));
  EXPECT_EQ(adapters[2], (std::array<std::uint8_t, 8>{0x01, 0x02, 0, 0, 0, 0, 0, 0}));

  sandbox.rewriteProfile("\"windows\": {\"build\": 22631}, \"connected\": true, \"adapters\": []");
  sandbox.installInProcess();
  // A profile that gives only the build keeps the default major of 10.
  EXPECT_EQ(platform::realWindowsVersion().major, 10u);
  EXPECT_EQ(platform::realWindowsVersion().build, 22631u);
  EXPECT_TRUE(platform::isConnected());
  EXPECT_TRUE(platform::adapterAddresses().empty());

  // The cable, as a file that a test removes and writes.
  sandbox.rewriteProfile("\"connected\": \"cable\"");
  // With "cable", isConnected follows whether the sandbox's cable file exists.
  sandbox.installInProcess();
  EXPECT_FALSE(platform::isConnected());
  vireo::testing::writeHostFile(sandbox.folder() + "/cable", "");
  EXPECT_TRUE(platform::isConnected());
}

// The same devices the kernel lists in /sys/class/net, loopback left out.
TEST(OsFacts, RealAdaptersAreTheNonLoopbackDevices) {
  platform::installMachineProfile({});
  std::multiset<std::array<std::uint8_t, 8>> expected;
  for (const auto& dev : std::filesystem::directory_iterator("/sys/class/net")) {
    std::string flags = vireo::testing::readHostFile(dev.path().string() + "/flags");
    // flags is hex text; devices with empty flags are skipped along with loopback ones.
    if (flags.empty() || (std::stoul(flags, nullptr, 16) & 0x8)) continue;  // IFF_LOOPBACK
    std::string text = vireo::testing::readHostFile(dev.path().string() + "/address");
    std::array<std::uint8_t, 8> a{};
    size_t k = 0;
    // Each byte is two hex digits plus a separator, so every third character starts one, up to 8
    // bytes.
    for (size_t i = 0; i + 1 < text.size() && k < a.size(); i += 3) {
      a[k++] = static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16));
    }
    expected.insert(a);
  }
  auto adapters = platform::adapterAddresses();
  using Addresses = std::multiset<std::array<std::uint8_t, 8>>;
  EXPECT_EQ(Addresses(adapters.begin(), adapters.end()), expected);
}

TEST(OsFacts, GuidsAreRandomVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    platform::Guid g;
    ASSERT_TRUE(platform::createGuid(g));
    // Checks the version nibble 4 in data3 and the variant bits 10 in data4[0]; 200 distinct raw
    // structs show they are not repeated.
    EXPECT_EQ(g.data3 >> 12, 4u);
    EXPECT_EQ(g.data4[0] >> 6, 2u);
    seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g));
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
