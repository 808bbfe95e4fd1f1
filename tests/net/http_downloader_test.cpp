// The second HTTP stack (utility::CHttpDownloader over libsoup) against the
// stand-in back end: memory and file downloads, resume, faults and cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "net/http_download2file_sink.h"
#include "net/http_downloader.h"
#include "net_fixture.h"
#include "utility/log_capture.h"

namespace net_tests {
namespace {

using utility::CHttpDownloader;
using utility_tests::LogCapture;
using vireo::testing::readHostFile;
using vireo::testing::writeHostFile;

// Log source name under which the file sink writes its messages. The tests look up the "create
// file error", "status = 416" and "complete already" lines under it.
constexpr const char* kFileSink = "utility::CHttpDownload2FileSink::onHttpRecvHeader";

// CHttpDownloader takes wide URLs, so UTF-8 addresses built from the backend are widened here.
std::wstring wide(const std::string& s) { return utility::ustring::utf8ToWide(s); }

class HttpDownloaderTest : public NetTest {
 protected:
  // Wide URL of the fixture's kFilePath on the given backend.
  std::wstring fileUrl(const BackendProcess& backend) const {
    return wide(backend.baseUrl() + kFilePath);
  }
};

// download2mem appends: "prefix:" survives in front of the body. A 404 answer returns false and
// leaves `out` exactly as it was, unlike the curl downloader, which accepts error pages.
TEST_F(HttpDownloaderTest, MemoryGetAppendsOnlyA2xxBody) {
  auto backend = startBackend();
  CHttpDownloader downloader;
  std::string out = "prefix:";
  ASSERT_TRUE(downloader.download2mem(out, wide(backend->baseUrl() + "/hello.json")));
  EXPECT_EQ(out, "prefix:{\"hello\":\"world\"}");

  EXPECT_FALSE(downloader.download2mem(out, wide(backend->baseUrl() + "/missing.json")));
  EXPECT_EQ(out, "prefix:{\"hello\":\"world\"}");
}

// The connection is cut after 70000 bytes. None of the partial body reaches `out`, so the body is
// only appended once it has arrived whole.
TEST_F(HttpDownloaderTest, MemoryGetCutShortLeavesTheStringUnchanged) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":cut=70000"};
  auto backend = startBackend(options);
  CHttpDownloader downloader;
  std::string out = "before";
  EXPECT_FALSE(downloader.download2mem(out, fileUrl(*backend)));
  EXPECT_EQ(out, "before");
}

// Each progress call carries one chunk of at most 32768 bytes. `received` is the running sum of
// chunk lengths, and `total` is the announced length. The sendRequest log line "total 1000000" and
// the final sum both equal kFileSize.
TEST_F(HttpDownloaderTest, FileDownloadReportsChunksAndTheTotal) {
  auto backend = startBackend();
  LogCapture log;
  CHttpDownloader downloader;
  RecordingProgress progress;
  ASSERT_TRUE(downloader.download2file(fileUrl(*backend), windowsFile("f.bin"), &progress, false));
  EXPECT_EQ(readHostFile(hostFile("f.bin")), patternBytes(0, kFileSize));
  const auto calls = progress.calls();
  ASSERT_FALSE(calls.empty());
  std::int64_t sum = 0;
  for (const auto& call : calls) {
    EXPECT_LE(call.length, 32768u);
    sum += call.length;
    EXPECT_EQ(call.received, sum);
    EXPECT_EQ(call.total, static_cast<std::int64_t>(kFileSize));
  }
  EXPECT_EQ(sum, static_cast<std::int64_t>(kFileSize));
  EXPECT_TRUE(log.has("utility::CHttpClient::sendRequest", L"total 1000000"));
}

// With no Content-Length, sendRequest logs "total -1", and every progress call reports 10485760
// (10 × 1024 × 1024) as the total in place of the unknown length. The body is still written whole.
TEST_F(HttpDownloaderTest, DownloadWithoutLengthAssumesTenMebibytes) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":chunked"};
  auto backend = startBackend(options);
  LogCapture log;
  CHttpDownloader downloader;
  RecordingProgress progress;
  ASSERT_TRUE(downloader.download2file(fileUrl(*backend), windowsFile("c.bin"), &progress, false));
  EXPECT_EQ(readHostFile(hostFile("c.bin")), patternBytes(0, kFileSize));
  ASSERT_FALSE(progress.calls().empty());
  for (const auto& call : progress.calls()) EXPECT_EQ(call.total, 10485760);
  EXPECT_TRUE(log.has("utility::CHttpClient::sendRequest", L"total -1"));
}

// A Content-Length of 0 logs "total 0", not the missing-length -1. The empty target file is still
// created, and a null progress sink is accepted.
TEST_F(HttpDownloaderTest, EmptyBodyWithLengthZeroIsNotMissingLength) {
  writeHostFile(root() + "/empty.bin", "");
  auto backend = startBackend();
  LogCapture log;
  CHttpDownloader downloader;
  ASSERT_TRUE(downloader.download2file(wide(backend->baseUrl() + "/empty.bin"),
                                       windowsFile("e.bin"), nullptr, false));
  EXPECT_TRUE(std::filesystem::exists(hostFile("e.bin")));
  EXPECT_TRUE(log.has("utility::CHttpClient::sendRequest", L"total 0"));
}

// With resume on, the existing 123457 bytes set the start. The request carries Range
// bytes=123457-, the backend answers 206, and progress counts from the existing size. For example,
// a first chunk of 32768 reports 156225 received, while `total` stays the full file size rather
// than the remainder.
TEST_F(HttpDownloaderTest, ResumeSendsTheRangeAndReportsFromTheExistingSize) {
  const std::size_t have = 123457;
  writeHostFile(hostFile("r.bin"), patternBytes(0, have));
  auto backend = startBackend();
  LogCapture log;
  CHttpDownloader downloader;
  RecordingProgress progress;
  ASSERT_TRUE(downloader.download2file(fileUrl(*backend), windowsFile("r.bin"), &progress, true));
  EXPECT_EQ(readHostFile(hostFile("r.bin")), patternBytes(0, kFileSize));
  EXPECT_TRUE(log.has("utility::CHttpDownloader::download2file", L"start size 123457"));

  const auto requests = parsedRequests(*backend, 1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_STREQ(requests[0]["range"].GetString(), "bytes=123457-");
  EXPECT_EQ(requests[0]["status"].GetInt(), 206);

  const auto calls = progress.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().received, static_cast<std::int64_t>(have + calls.front().length));
  EXPECT_EQ(calls.back().received, static_cast<std::int64_t>(kFileSize));
  for (const auto& call : calls) EXPECT_EQ(call.total, static_cast<std::int64_t>(kFileSize));
}

// The local file is 10 bytes longer than the served one, so its Range begins past the end and the
// answer is 416. The download fails and the local file is left byte for byte as it was.
TEST_F(HttpDownloaderTest, RangeNotSatisfiableFailsAndLeavesThePartialFile) {
  const std::string partial = patternBytes(0, kFileSize + 10);
  writeHostFile(hostFile("full.bin"), partial);
  auto backend = startBackend();
  LogCapture log;
  CHttpDownloader downloader;
  EXPECT_FALSE(downloader.download2file(fileUrl(*backend), windowsFile("full.bin"), nullptr, true));
  EXPECT_TRUE(log.has(kFileSink, L"onHttpErro status = 416"));
  EXPECT_EQ(readHostFile(hostFile("full.bin")), partial);
}

// A server of the test's own that answers every GET with 206, the given
// Content-Range (none when empty) and the given body.
class PartialAnswerServer {
 public:
  // Binds a free loopback port and serves on a thread of its own until the destructor runs.
  PartialAnswerServer(std::string contentRange, std::string body)
      : contentRange_(std::move(contentRange)), body_(std::move(body)) {
    // cpp-httplib would otherwise cut the body by the request's Range itself.
    server_.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
      // The handler receives a const Request, hence the const_cast. Returning Unhandled lets
      // routing go on to the GET handler with the ranges cleared.
      const_cast<httplib::Request&>(request).ranges.clear();
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every path gets the same 206 answer. Content-Range is sent only when one was given, so one
    // case can omit it.
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      response.status = 206;
      if (!contentRange_.empty()) response.set_header("Content-Range", contentRange_);
      response.set_content(body_, "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() must come first, because listen_after_bind only returns once the server stops and join
  // would otherwise block.
  ~PartialAnswerServer() {
    server_.stop();
    thread_.join();
  }
  // The route matches any path, so "/f.bin" only gives the URL a file name.
  std::wstring url() const { return wide("http://127.0.0.1:" + std::to_string(port_) + "/f.bin"); }

 private:
  std::string contentRange_, body_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The local file holds 5000 bytes, and every answer is a 206 whose body starts at bodyStart. A
// range starting at 5000 is appended. A range starting at 0 replaces the file with the whole body.
// A range starting at 1000, or an answer without Content-Range, fails and leaves the file empty.
TEST_F(HttpDownloaderTest, OnlyAPartThatStartsWhereTheFileEndsIsAppended) {
  const std::size_t have = 5000;
  const struct {
    const char* what;
    std::string contentRange;
    std::size_t bodyStart;
    bool ok;
    std::string fileAfter;
  } cases[] = {
      {"the rest", "bytes 5000-999999/1000000", have, true, patternBytes(0, kFileSize)},
      {"the whole file as a part", "bytes 0-999999/1000000", 0, true, patternBytes(0, kFileSize)},
      // Neither the rest nor a whole file: the next attempt starts from 0.
      {"a part from elsewhere", "bytes 1000-999999/1000000", 1000, false, ""},
      {"a part without its range", "", have, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own server and a fresh 5000-byte local file, so no case sees another's
    // result.
    PartialAnswerServer server(c.contentRange, patternBytes(c.bodyStart, kFileSize - c.bodyStart));
    writeHostFile(hostFile("p.bin"), patternBytes(0, have));
    CHttpDownloader downloader;
    EXPECT_EQ(downloader.download2file(server.url(), windowsFile("p.bin"), nullptr, true), c.ok);
    const std::string after = readHostFile(hostFile("p.bin"));
    // Comparing sizes first gives a short failure message. EXPECT_TRUE then compares the contents
    // without printing both million-byte strings.
    EXPECT_EQ(after.size(), c.fileAfter.size());
    EXPECT_TRUE(after == c.fileAfter);
  }
}

// The local file already has every byte, so the ranged request gets 416. The sink logs that the
// file is complete and the call succeeds. Progress is never called, and exactly one request was
// made.
TEST_F(HttpDownloaderTest, AResumedFileThatIsCompleteAlreadyIsTakenAsItIs) {
  writeHostFile(hostFile("done.bin"), patternBytes(0, kFileSize));
  auto backend = startBackend();
  LogCapture log;
  CHttpDownloader downloader;
  RecordingProgress progress;
  ASSERT_TRUE(
      downloader.download2file(fileUrl(*backend), windowsFile("done.bin"), &progress, true));
  EXPECT_EQ(readHostFile(hostFile("done.bin")), patternBytes(0, kFileSize));
  EXPECT_TRUE(log.has(kFileSink, L"the file is complete already (1000000 bytes)"));
  EXPECT_TRUE(progress.calls().empty());
  const auto requests = parsedRequests(*backend, 1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["status"].GetInt(), 416);
}

// The backend ignores the Range and sends the whole body. The 5000 bytes of 'x' are discarded and
// counting restarts at zero, so the first report's received equals its own chunk length.
TEST_F(HttpDownloaderTest, WholeAnswerToARangedRequestRestartsTheFile) {
  writeHostFile(hostFile("i.bin"), std::string(5000, 'x'));
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":ignore-range"};
  auto backend = startBackend(options);
  CHttpDownloader downloader;
  RecordingProgress progress;
  ASSERT_TRUE(downloader.download2file(fileUrl(*backend), windowsFile("i.bin"), &progress, true));
  EXPECT_EQ(readHostFile(hostFile("i.bin")), patternBytes(0, kFileSize));
  const auto calls = progress.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().received, static_cast<std::int64_t>(calls.front().length));
  EXPECT_EQ(calls.back().received, static_cast<std::int64_t>(kFileSize));
  EXPECT_EQ(calls.back().total, static_cast<std::int64_t>(kFileSize));
}

// The cut happens only on the first request. That request fails and keeps 300000 bytes. The second
// call on the same downloader resumes with bytes=300000- and completes the file.
TEST_F(HttpDownloaderTest, CutConnectionFailsAndTheNextResumeCompletes) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":cut=300000,once"};
  auto backend = startBackend(options);
  CHttpDownloader downloader;
  EXPECT_FALSE(downloader.download2file(fileUrl(*backend), windowsFile("cut.bin"), nullptr, true));
  EXPECT_EQ(readHostFile(hostFile("cut.bin")), patternBytes(0, 300000));

  ASSERT_TRUE(downloader.download2file(fileUrl(*backend), windowsFile("cut.bin"), nullptr, true));
  EXPECT_EQ(readHostFile(hostFile("cut.bin")), patternBytes(0, kFileSize));
  const auto requests = parsedRequests(*backend, 2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requestWith(requests, "range", "bytes=300000-"), nullptr);
}

// At a throttle of 100000 the 1000000-byte body would take about ten seconds.
TEST_F(HttpDownloaderTest, ProgressSinkCanStopTheDownloadAtOnce) {
  // At this pace the rest of the body would take about ten seconds.
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":throttle=100000"};
  auto backend = startBackend(options);
  CHttpDownloader downloader;
  RecordingProgress progress;
  // The progress sink refuses its first chunk. The download must end within 2 seconds after
  // exactly one progress call.
  progress.stopWith(false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(downloader.download2file(fileUrl(*backend), windowsFile("s.bin"), &progress, false));
  EXPECT_LT(secondsSince(start), 2.0);  // the rest is dropped, not drained
  EXPECT_EQ(progress.calls().size(), 1u);
  // The refused chunk is not written.
  EXPECT_EQ(std::filesystem::file_size(hostFile("s.bin")), 0u);
}

// The backend is started and then stopped only to obtain a port on which nothing listens. Each
// failing address must produce the sink's error line "onHttpErro <stage>, <code>" with the stage
// and code from its row.
TEST_F(HttpDownloaderTest, FailuresReachTheSinkWithWindowsCodes) {
  auto backend = startBackend();
  const int closedPort = backend->port();
  backend->stop();
  struct Case {
    std::string url;
    int stage;
    DWORD code;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/x", 6, 12029},
      {"ftp://127.0.0.1/x", 1, 12006},
      {"not a url", 1, 12005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture log;
    CHttpDownloader downloader;
    EXPECT_FALSE(downloader.download2file(wide(c.url), windowsFile("x.bin"), nullptr, false));
    EXPECT_TRUE(log.has("utility::CHttpDownload2FileSink::onHttpError",
                        L"onHttpErro " + std::to_wstring(c.stage) + L", " + std::to_wstring(c.code)));
  }
}

// Exactly one message comes from the file sink: the create-file failure naming the path. The
// lasterror value that follows varies, so only the prefix is checked.
TEST_F(HttpDownloaderTest, MissingFolderFailsWithTheCreateFileLine) {
  auto backend = startBackend();
  LogCapture log;
  CHttpDownloader downloader;
  EXPECT_FALSE(downloader.download2file(fileUrl(*backend), L"C:\\missing\\f.bin", nullptr, false));
  const auto messages = log.messages(kFileSink);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind(L"create file error; filename C:\\missing\\f.bin lasterror:", 0), 0u);
}

// With the receive limit at 600, a stall before the answer fails in under 5 seconds with stage 6
// and code 12002 in the log. A stall in the middle of the body also fails in time, keeping the
// 100000 bytes written before it. One downloader serves both calls.
TEST_F(HttpDownloaderTest, StalledAnswerTimesOutWithTheReceiveTimeOut) {
  useProfile(R"("timeouts": {"httpReceive": 600})");
  BackendOptions options;
  options.faults = {"/hello.json:stall-before=20000",
                    std::string(kFilePath) + ":stall-at=100000:20000"};
  auto backend = startBackend(options);
  LogCapture log;
  CHttpDownloader downloader;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(downloader.download2file(wide(backend->baseUrl() + "/hello.json"),
                                        windowsFile("h.json"), nullptr, false));
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_TRUE(log.has("utility::CHttpDownload2FileSink::onHttpError", L"onHttpErro 6, 12002"));

  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(downloader.download2file(fileUrl(*backend), windowsFile("t.bin"), nullptr, false));
  EXPECT_LT(secondsSince(start), 5.0);
  EXPECT_EQ(readHostFile(hostFile("t.bin")), patternBytes(0, 100000));
}

// cancel() is called from the test thread while the worker is stuck in a 60000 stall. It must
// return within 1 second, and the worker's call returns false. A file download keeps the 100000
// bytes written before the stall.
TEST_F(HttpDownloaderTest, CancelFromAnotherThreadReturnsPromptly) {
  BackendOptions options;
  options.faults = {std::string(kFilePath) + ":stall-at=100000:60000",
                    "/hello.json:stall-before=60000"};
  auto backend = startBackend(options);
  for (bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "file" : "memory");
    CHttpDownloader downloader;
    RecordingProgress progress;
    std::atomic<bool> result{true};
    std::thread worker([&] {
      std::string out;
      result = toFile ? downloader.download2file(fileUrl(*backend), windowsFile("c.bin"),
                                                 &progress, false)
                      : downloader.download2mem(out, wide(backend->baseUrl() + "/hello.json"));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = std::chrono::steady_clock::now();
    downloader.cancel();  // waits for the call to return
    EXPECT_LT(secondsSince(start), 1.0);
    worker.join();
    EXPECT_FALSE(result.load());
    if (toFile) {
      EXPECT_EQ(readHostFile(hostFile("c.bin")), patternBytes(0, 100000));
    }

    // The token stays set for memory downloads until the next file download.
    std::string out;
    EXPECT_FALSE(downloader.download2mem(out, wide(backend->baseUrl() + "/missing")));
  }
}

// A cancel made before any download makes the next memory download fail. The following file
// download succeeds and clears the cancel, after which memory downloads work again.
TEST_F(HttpDownloaderTest, CancelBeforeADownloadIsClearedByTheNextFileDownload) {
  auto backend = startBackend();
  CHttpDownloader downloader;
  downloader.cancel();
  std::string out;
  EXPECT_FALSE(downloader.download2mem(out, wide(backend->baseUrl() + "/hello.json")));
  EXPECT_TRUE(downloader.download2file(fileUrl(*backend), windowsFile("a.bin"), nullptr, false));
  EXPECT_TRUE(downloader.download2mem(out, wide(backend->baseUrl() + "/hello.json")));
}

// The redirect points to the backend, which logs a single request. That request still carries
// Range bytes=1000-, so the resume survives the redirect and the file is completed from byte 1000.
TEST_F(HttpDownloaderTest, RedirectIsFollowedWithTheRangeKept) {
  writeHostFile(hostFile("red.bin"), patternBytes(0, 1000));
  auto backend = startBackend();
  RedirectServer redirect(backend->baseUrl());
  CHttpDownloader downloader;
  ASSERT_TRUE(downloader.download2file(wide(redirect.baseUrl() + kFilePath),
                                       windowsFile("red.bin"), nullptr, true));
  EXPECT_EQ(readHostFile(hostFile("red.bin")), patternBytes(0, kFileSize));
  const auto requests = parsedRequests(*backend, 1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_STREQ(requests[0]["range"].GetString(), "bytes=1000-");
}

TEST_F(HttpDownloaderTest, HeadersGoInMapOrderWithTheDefaults) {
  auto backend = startBackend();
  CHttpDownloader downloader;
  downloader.setHeader(L"Range", L"bytes=5-");
  downloader.setHeader(L"Accept-Language", L"zh-CN");
  EXPECT_EQ(downloader.buildHeaderText(),
            L"Accept-Language: zh-CN\r\n"
            L"Content-Type: application/x-www-form-urlencoded\r\n"
            L"Range: bytes=5-\r\n"
            L"User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
            L"Chrome/69.0.2228.0 Safari/537.36\r\n");

  // A memory download keeps the map as it is, Range included.
  std::string out;
  ASSERT_TRUE(downloader.download2mem(out, fileUrl(*backend)));
  EXPECT_EQ(out, patternBytes(5, kFileSize - 5));
  const auto requests = parsedRequests(*backend, 1);
  ASSERT_EQ(requests.size(), 1u);
  const auto& headers = requests[0]["headers"];
  EXPECT_STREQ(headers["range"].GetString(), "bytes=5-");
  EXPECT_STREQ(headers["accept-language"].GetString(), "zh-CN");
  EXPECT_STREQ(headers["accept"].GetString(), "*/*");
  EXPECT_STREQ(headers["content-type"].GetString(), "application/x-www-form-urlencoded");
  EXPECT_NE(std::string(headers["user-agent"].GetString()).find("Chrome/69.0.2228.0"),
            std::string::npos);
  EXPECT_FALSE(headers.HasMember("accept-encoding"));
}

// open only splits the address. The default port follows the scheme (443 or 80), and upper-case
// HTTPS is recognized. Query and fragment stay in the object path, a space is escaped as %20, and
// an address without a path gets "/".
TEST_F(HttpDownloaderTest, AddressesAreSplitIntoHostPortAndObject) {
  struct Case {
    const wchar_t* url;
    const wchar_t* host;
    std::uint16_t port;
    const wchar_t* object;
    bool secure;
  } cases[] = {
      {L"https://cdn.example.com/zk/tallisex?a=1#top", L"cdn.example.com", 443,
       L"/zk/tallisex?a=1#top", true},
      {L"HTTPS://cdn.example.com:8443/x", L"cdn.example.com", 8443, L"/x", true},
      {L"http://127.0.0.1:8080/download/a b.exe", L"127.0.0.1", 8080, L"/download/a%20b.exe",
       false},
      {L"http://example.com", L"example.com", 80, L"/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Records only whether open reported an error. It refuses any header or data by returning
    // false.
    struct NullSink : utility::IHttpClientSink {
      void onHttpError(int, DWORD) override { failed = true; }
      bool onHttpRecvHeader(std::int64_t, DWORD) override { return false; }
      bool onHttpData(const char*, std::uint32_t) override { return false; }
      void onHttpComplete() override {}
      bool failed = false;
    } sink;
    utility::CHttpClient client;
    ASSERT_TRUE(client.open(c.url, &sink));
    EXPECT_FALSE(sink.failed);
    EXPECT_EQ(client.hostName(), c.host);
    EXPECT_EQ(client.port(), c.port);
    EXPECT_EQ(client.objectPath(), c.object);
    EXPECT_EQ(client.isSecure(), c.secure);
    client.close();
  }
}

}  // namespace
}  // namespace net_tests
