// ZKCurlDownloader against the stand-in back end: bodies, limits, progress,
// cancel and failures.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "net/zk_curl_downloader.h"
#include "net_fixture.h"
#include "platform/clock.h"
#include "support/log_capture.h"

namespace net_tests {
namespace {

using vireo::testing::LogCapture;
using vireo::testing::hostFileExists;
using vireo::testing::readHostFile;

// One call of the progress callback as the test saw it: the three callback arguments, plus the
// tick count at the moment of the call so that the spacing between reports can be checked.
struct CurlReport {
  int percent;
  double received, total;
  std::uint32_t tick;
};

// The base fixture's SetUp runs first. ZKCurlDownloader::globalInit then runs before the body of
// every test, so each downloader a test builds comes after it.
class CurlTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    ZKCurlDownloader::globalInit();
  }

  // The returned callback holds `reports` by reference, so the vector must outlive every download
  // that uses the callback. Each call appends one CurlReport stamped with platform::tickCount().
  ZKCurlDownloader::ProgressFunc recordInto(std::vector<CurlReport>& reports) {
    return [&reports](int percent, double received, double total) {
      reports.push_back({percent, received, total, platform::tickCount()});
    };
  }
};

// `response` starts as "old" and afterwards equals the body alone, so downloadMemory replaces its
// output rather than appending to it.
TEST_F(CurlTest, MemoryGetReturnsTheBodyAndAnErrorPageAlike) {
  auto backend = startBackend();
  ZKCurlDownloader curl;
  std::string response = "old";
  ASSERT_TRUE(curl.downloadMemory(backend->baseUrl() + "/hello.json", response, {"X-Extra: 1"}));
  EXPECT_EQ(response, "{\"hello\":\"world\"}");

  // HTTP error statuses are not failures here: the error page is the answer.
  ASSERT_TRUE(curl.downloadMemory(backend->baseUrl() + "/missing.json", response, {}));
  EXPECT_NE(response.find("404"), std::string::npos);

  // Two requests are expected in the backend's log. requestWith picks the one whose path is
  // /hello.json, so the order they were logged in does not matter. The header checks cover both
  // the extra header the caller passed and the defaults the downloader adds.
  const auto requests = parsedRequests(*backend, 2);
  ASSERT_EQ(requests.size(), 2u);
  const rapidjson::Document* hello = requestWith(requests, "path", "/hello.json");
  ASSERT_NE(hello, nullptr);
  const auto& headers = (*hello)["headers"];
  EXPECT_STREQ(headers["content-type"].GetString(), "application/x-www-form-urlencoded");
  EXPECT_STREQ(headers["x-extra"].GetString(), "1");
  EXPECT_NE(std::string(headers["user-agent"].GetString()).find("Chrome/69.0.2228.0"),
            std::string::npos);
}

// The backend waits 5000 before answering, but the call must fail in under 4 seconds. So the
// profile's curlMemory limit of 700, not the stall, has to end it. A failed call leaves `response`
// as it was and logs the curl timeout text.
TEST_F(CurlTest, MemoryGetLongerThanItsLimitFailsWithTheTimeOut) {
  useProfile(R"("timeouts": {"curlMemory": 700})");
  BackendOptions options;
  options.faults = {"/hello.json:stall-before=5000"};
  auto backend = startBackend(options);
  LogCapture log;
  ZKCurlDownloader curl;
  std::string response = "untouched";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(curl.downloadMemory(backend->baseUrl() + "/hello.json", response, {}));
  EXPECT_LT(secondsSince(start), 4.0);
  EXPECT_EQ(response, "untouched");
  EXPECT_TRUE(log.has("ZKCurlDownloader::downloadMemory", L"curl download error Timeout was reached"));
}

// The body is given in the build's ANSI code page. The backend records what arrived, and the first
// array element must be the UTF-8 bytes of the same text, so postRequest converts the body before
// sending it. It also sets a JSON UTF-8 Content-Type.
TEST_F(CurlTest, PostSendsTheAnsiBodyAsUtf8) {
  auto backend = startBackend();
  ZKCurlDownloader curl;
  std::string response;
  // "中文" in the ANSI code page of this build (GBK).
  const std::string body = "[\"\xD6\xD0\xCE\xC4\"]";
  ASSERT_TRUE(curl.postRequest(body, response, backend->baseUrl() + "/collection/biz/upload",
                               {"timestamp: 1", "signature: x"}));
  // The backend's record lines are JSON. The one record is parsed and its body must itself be a
  // JSON array.
  const auto records = backend->waitForRecordLines(1);
  ASSERT_EQ(records.size(), 1u);
  rapidjson::Document record;
  record.Parse(records[0].c_str());
  ASSERT_TRUE(record["body"].IsArray());
  EXPECT_STREQ(record["body"][0].GetString(), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_STREQ(record["headers"]["content-type"].GetString(), "application/json;charset=UTF-8");
}

// A chunked answer has no total length, and the callback is never called even though the throttle
// keeps the transfer going long enough for a timed report. The file still arrives complete.
TEST_F(CurlTest, DownloadWithoutLengthGivesNoProgress) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":chunked,throttle=400000"};
  auto backend = startBackend(options);
  ZKCurlDownloader curl;
  std::vector<CurlReport> reports;
  ASSERT_TRUE(curl.downloadFile(windowsFile("file.bin"), backend->baseUrl() + kFilePath,
                                recordInto(reports)));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(readHostFile(hostFile("file.bin")), patternBytes(0, kFileSize));
}

// The served file is grown in place to 100000000 bytes. The number of reports is bounded by the
// elapsed seconds: at 5.4 s there may be at most 6 reports and must be at least 3. Each percent is
// the truncated share of bytes received, capped at 99. For example, 50000000 received gives 50,
// and a complete transfer still reports 99.
TEST_F(CurlTest, BigDownloadReportsAboutOncePerSecondAndNeverHundred) {
  // 100 MB at the helper's own 20 MiB/s cap takes about five seconds.
  const std::uint64_t size = 100000000;
  std::filesystem::resize_file(root() + kFilePath, size);
  auto backend = startBackend();
  ZKCurlDownloader curl;
  std::vector<CurlReport> reports;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(curl.downloadFile(windowsFile("big.bin"), backend->baseUrl() + kFilePath,
                                recordInto(reports)));
  const double seconds = secondsSince(start);
  EXPECT_EQ(std::filesystem::file_size(hostFile("big.bin")), size);

  ASSERT_GE(reports.size(), 2u);
  EXPECT_LE(reports.size(), static_cast<std::size_t>(seconds) + 1);
  EXPECT_GE(reports.size() + 2, static_cast<std::size_t>(seconds));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_LE(reports[i].percent, 99);
    EXPECT_DOUBLE_EQ(reports[i].total, static_cast<double>(size));
    EXPECT_EQ(reports[i].percent, std::min(99, static_cast<int>(reports[i].received / size * 100)));
    if (i > 0) {
      // Ticks of consecutive reports must be more than 1000 apart, and the percent may never go
      // down.
      EXPECT_GT(reports[i].tick - reports[i - 1].tick, 1000u);
      EXPECT_GE(reports[i].percent, reports[i - 1].percent);
    }
  }
}

// Exactly two log lines come from downloadFile: the start line, then the open failure.
// rfind(prefix, 0) == 0 is a prefix test, because the error text after the path varies. No folder
// is created for the target.
TEST_F(CurlTest, DownloadIntoAMissingFolderFailsAndLeavesNoFile) {
  auto backend = startBackend();
  LogCapture log;
  ZKCurlDownloader curl;
  const std::wstring path = L"C:\\no-such-folder\\file.bin";
  EXPECT_FALSE(curl.downloadFile(path, backend->baseUrl() + kFilePath, nullptr));
  const auto messages = log.messages("ZKCurlDownloader::downloadFile");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], L"ZKCurlDownloader::downloadfile start");
  EXPECT_EQ(messages[1].rfind(L"openfile error path : " + path + L". ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(sandbox().driveRoot('C') + "/no-such-folder"));
}

// The backend cuts the connection after 300000 bytes. The call fails, yet the target keeps exactly
// those bytes, and the last log line is the curl file error.
TEST_F(CurlTest, CutConnectionFailsAndKeepsThePartialFile) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":cut=300000"};
  auto backend = startBackend(options);
  LogCapture log;
  ZKCurlDownloader curl;
  EXPECT_FALSE(curl.downloadFile(windowsFile("cut.bin"), backend->baseUrl() + kFilePath, nullptr));
  EXPECT_EQ(readHostFile(hostFile("cut.bin")), patternBytes(0, 300000));
  const auto messages = log.messages("ZKCurlDownloader::downloadFile");
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind(L"curl download file error ", 0), 0u);
}

// RedirectServer answers with a redirect to the backend. Both memory and file downloads end with
// the real body.
TEST_F(CurlTest, RedirectIsFollowed) {
  auto backend = startBackend();
  RedirectServer redirect(backend->baseUrl());
  ZKCurlDownloader curl;
  std::string response;
  ASSERT_TRUE(curl.downloadMemory(redirect.baseUrl() + "/hello.json", response, {}));
  EXPECT_EQ(response, "{\"hello\":\"world\"}");
  ASSERT_TRUE(curl.downloadFile(windowsFile("r.bin"), redirect.baseUrl() + kFilePath, nullptr));
  EXPECT_EQ(readHostFile(hostFile("r.bin")), patternBytes(0, kFileSize));
}

// One downloader shares the `cancel` flag across both passes, first to a file and then to memory.
// Either stall lasts 60000, so without cancelling the call would not come back. The call must
// still be running after 500 ms, must return within 2.5 s of the flag being set, and must return
// false; `result` starts true so the false is observed.
TEST_F(CurlTest, CancelStopsAStalledTransferPromptly) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":stall-at=100000:60000",
                    "/hello.json:stall-before=60000"};
  auto backend = startBackend(options);
  std::atomic<bool> cancel{false};
  ZKCurlDownloader curl(&cancel);

  for (bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "file" : "memory");
    // The previous pass left the flag set, so it is cleared before the next transfer starts.
    cancel = false;
    std::atomic<bool> result{true};
    std::atomic<bool> done{false};
    std::thread worker([&] {
      std::string response;
      result = toFile ? curl.downloadFile(windowsFile("stall.bin"),
                                          backend->baseUrl() + kFilePath, nullptr)
                      : curl.downloadMemory(backend->baseUrl() + "/hello.json", response, {});
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(done.load());
    const auto start = std::chrono::steady_clock::now();
    cancel = true;
    worker.join();
    EXPECT_LT(secondsSince(start), 2.5);
    EXPECT_FALSE(result.load());
  }
}

}  // namespace
}  // namespace net_tests
