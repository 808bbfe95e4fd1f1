// What every transfer of both stacks keeps to, whatever the server does: a
// body that ends before its length fails, answers are bounded in size and
// addresses in length, and a transfer that stalls or trickles ends.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "net/http_downloader.h"
#include "net/zk_curl_downloader.h"
#include "net_fixture.h"

namespace net_tests {
namespace {

using vireo::testing::readHostFile;
using vireo::testing::writeHostFile;

// The two stacks that every test runs on: Second is CHttpDownloader and Curl is ZKCurlDownloader.
enum class Stack { Second, Curl };

// Used only to label SCOPED_TRACE output.
const char* nameOf(Stack stack) { return stack == Stack::Second ? "second stack" : "libcurl"; }

class TransferBoundsTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    ZKCurlDownloader::globalInit();
  }

  // A file download on one stack, with an optional size limit.
  bool toFile(Stack stack, const std::string& url, const std::string& name,
              std::uint64_t limit = 0) {
    if (stack == Stack::Second) {
      utility::CHttpDownloader downloader;
      // A limit of 0 means no limit: setFileSizeLimit is then never called and the downloader
      // keeps its own setting.
      if (limit) downloader.setFileSizeLimit(limit);
      return downloader.download2file(utility::ustring::utf8ToWide(url), windowsFile(name),
                                      nullptr, false);
    }
    ZKCurlDownloader curl;
    if (limit) curl.setFileSizeLimit(limit);
    return curl.downloadFile(windowsFile(name), url, nullptr);
  }

  // Downloads into out on either stack; the tests below check that a failure leaves out as it was.
  bool toMemory(Stack stack, const std::string& url, std::string& out) {
    if (stack == Stack::Second) {
      utility::CHttpDownloader downloader;
      return downloader.download2mem(out, utility::ustring::utf8ToWide(url));
    }
    return ZKCurlDownloader().downloadMemory(url, out, {});
  }
};

// Every loop runs the second stack first, then libcurl.
constexpr Stack kStacks[] = {Stack::Second, Stack::Curl};

TEST_F(TransferBoundsTest, ABodyThatEndsBeforeItsLengthFails) {
  // Both faults cut the body at 50000 bytes, the second also with close; each must make both
  // stacks fail.
  for (const char* faults : {"cut=50000", "cut=50000,close"}) {
    BackendOptions options;
    // A fault is given as the served path, a colon, then the fault list.
    options.faults = {std::string(kFilePath) + ":" + faults};
    auto backend = startBackend(options);
    const std::string url = backend->baseUrl() + kFilePath;
    for (Stack stack : kStacks) {
      SCOPED_TRACE(std::string(nameOf(stack)) + ", " + faults);
      EXPECT_FALSE(toFile(stack, url, "short.bin"));
      // What arrived stays for a resume.
      EXPECT_EQ(readHostFile(hostFile("short.bin")), patternBytes(0, 50000));
      // Seeded with "before" so the check below shows that a failed memory download writes nothing
      // into out.
      std::string out = "before";
      EXPECT_FALSE(toMemory(stack, url, out));
      EXPECT_EQ(out, "before");
    }
  }
}

TEST_F(TransferBoundsTest, AnswersAreBoundedInSizeAndAddressesInLength) {
  // 4 << 20 is 4,194,304, so the file is 4,194,305 spaces, one byte over the memory limit.
  const std::size_t overMemoryLimit = (4u << 20) + 1;
  writeHostFile(root() + "/big.json", std::string(overMemoryLimit, ' '));
  BackendOptions options;
  options.faults = {"/big-no-length.json:no-length", "/file-no-length.bin:no-length",
                    "/file-chunked.bin:chunked"};
  auto backend = startBackend(options);
  // The same content is served again under paths whose faults drop the length or send it chunked,
  // so the limits must hold without a declared length.
  std::filesystem::copy_file(root() + "/big.json", root() + "/big-no-length.json");
  std::filesystem::copy_file(root() + kFilePath, root() + "/file-no-length.bin");
  std::filesystem::copy_file(root() + kFilePath, root() + "/file-chunked.bin");
  const std::string base = backend->baseUrl();
  const std::uint64_t limit = 300000;  // the file is 1,000,000 bytes
  // Built from base, a slash and 2049 − base.size() letters, which is 2050 characters in all; with
  // a 22-character base that is 22 + 1 + 2027.
  const std::string longAddress = base + "/" + std::string(2049 - base.size(), 'a');

  for (Stack stack : kStacks) {
    SCOPED_TRACE(nameOf(stack));
    for (const char* path : {"/big.json", "/big-no-length.json"}) {
      std::string out;
      EXPECT_FALSE(toMemory(stack, base + path, out)) << path;
      EXPECT_TRUE(out.empty()) << path;
    }
    for (const char* path : {kFilePath, "/file-no-length.bin", "/file-chunked.bin"}) {
      // Removed first so a file left by an earlier path or stack cannot pass the size check.
      std::filesystem::remove(hostFile("limited.bin"));
      EXPECT_FALSE(toFile(stack, base + path, "limited.bin", limit)) << path;
      std::error_code missing;
      // A missing file counts as size 0: a stack may fail without creating the file, or keep a
      // partial one, but never more than limit bytes.
      const auto size = std::filesystem::file_size(hostFile("limited.bin"), missing);
      EXPECT_LE(missing ? 0 : size, limit) << path;
    }
    std::string out;
    EXPECT_FALSE(toMemory(stack, longAddress, out));
    EXPECT_FALSE(toFile(stack, longAddress, "long.bin"));
    // One character less is an address like any other (the server has no such file).
    EXPECT_TRUE(toMemory(Stack::Curl, longAddress.substr(0, 2048), out));
  }
  const std::size_t longestPath = 2048 - base.size();
  // Every request the backend recorded is checked: no path may be longer than a 2,048-character
  // address allows, which is 2,026 characters with a 22-character base.
  for (const auto& request : parsedRequests(*backend, 1)) {
    EXPECT_LE(std::string(request["path"].GetString()).size(), longestPath)
        << "an address over 2,048 characters was requested";
  }
}

TEST_F(TransferBoundsTest, ATransferThatStallsOrTricklesEnds) {
  // The stall and trickle timeouts are shortened so both kinds of transfer end far inside the
  // 6-second bound below.
  useProfile(R"("timeouts": {"httpReceive": 800, "curlStall": 800, "trickleWindow": 1500})");
  BackendOptions options;
  options.faults = {"/stall.bin:stall-at=100000:30000", "/trickle.bin:throttle=300",
                    "/trickle.json:throttle=300"};
  auto backend = startBackend(options);
  for (const char* name : {"/stall.bin", "/trickle.bin"}) {
    std::filesystem::copy_file(root() + kFilePath, root() + name);
  }
  writeHostFile(root() + "/trickle.json", std::string(20000, ' '));
  for (Stack stack : kStacks) {
    for (const char* path : {"/stall.bin", "/trickle.bin", "/trickle.json"}) {
      SCOPED_TRACE(std::string(nameOf(stack)) + " " + path);
      const auto start = std::chrono::steady_clock::now();
      std::string out;
      // The path's suffix picks the call: the .json answer goes to memory and the .bin files go to
      // a file.
      const bool ok = std::string(path).ends_with(".json")
                          ? toMemory(stack, backend->baseUrl() + path, out)
                          : toFile(stack, backend->baseUrl() + path, "slow.bin");
      EXPECT_FALSE(ok);
      // Well before the server would end (30 s stalled; over a minute of trickle).
      EXPECT_LT(secondsSince(start), 6.0);
    }
  }
}

// The counterpart of the test above: a throttled transfer that keeps making progress must finish,
// with all 8000 bytes intact on both stacks.
TEST_F(TransferBoundsTest, ASlowDownloadThatKeepsMovingIsNotCut) {
  useProfile(R"("timeouts": {"httpReceive": 1500, "curlStall": 1500, "trickleWindow": 1000})");
  writeHostFile(root() + "/slow.bin", patternBytes(0, 8000));
  BackendOptions options;
  options.faults = {"/slow.bin:throttle=4000"};  // about four times the floor, for two windows
  auto backend = startBackend(options);
  for (Stack stack : kStacks) {
    SCOPED_TRACE(nameOf(stack));
    ASSERT_TRUE(toFile(stack, backend->baseUrl() + "/slow.bin", "slow.bin"));
    EXPECT_EQ(readHostFile(hostFile("slow.bin")), patternBytes(0, 8000));
  }
}

// The server stalls partway through the file, so only the stop check can end the transfer quickly;
// the downloader must act on it within 2.5 s of stop being set.
TEST_F(TransferBoundsTest, ACurlTransferEndsWhenItsStopCheckSaysSo) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":stall-at=100000:60000"};
  auto backend = startBackend(options);
  std::atomic<bool> stop{false};
  ZKCurlDownloader curl([&stop] { return stop.load(); });
  // Starts true, so the final check can pass only if downloadFile itself returned false.
  std::atomic<bool> result{true};
  std::thread worker([&] {
    result = curl.downloadFile(windowsFile("stop.bin"), backend->baseUrl() + kFilePath, nullptr);
  });
  // Half a second lets the transfer get under way before stop is set.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  stop = true;
  worker.join();
  EXPECT_LT(secondsSince(start), 2.5);
  EXPECT_FALSE(result.load());
}

}  // namespace
}  // namespace net_tests
