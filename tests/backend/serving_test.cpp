// Files, ranges, the game configuration, path escapes and the requests file.
#include <fstream>
#include <sstream>

#include "backend_fixture.h"

namespace vireo::testing {
namespace {

class ServingTest : public ::testing::Test {
 protected:
  ServedTree tree_;
  // Declared after tree_ because members are built in declaration order, and this initializer
  // reads tree_.root().
  BackendProcess backend_{tree_.root()};

  // The path is appended to the base address unchanged, so dot segments and percent escapes reach
  // the server as written only when fetch is told not to normalize them (see pathAsIs below).
  std::string url(const std::string& path) const { return backend_.baseUrl() + path; }
};

TEST_F(ServingTest, ServesFilesWithLengthAndTypeAndAnswers404ForMissingOnes) {
  // Stops the test at once if the backend did not start, so the fetches below do not each report a
  // failure of their own.
  ASSERT_TRUE(backend_.running());

  const auto tallisex = fetch(url("/zk/tallisex"));
  EXPECT_EQ(tallisex.code, CURLE_OK);
  EXPECT_EQ(tallisex.status, 200);
  EXPECT_EQ(tallisex.body, ServedTree::kTallisex);
  // The advertised length must match the bytes actually received, not a size computed separately.
  EXPECT_EQ(tallisex.header("content-length"), std::to_string(tallisex.body.size()));
  EXPECT_EQ(tallisex.header("content-type"), "application/json");
  EXPECT_EQ(tallisex.header("accept-ranges"), "bytes");

  const auto installer = fetch(url(ServedTree::kInstallerPath));
  EXPECT_EQ(installer.status, 200);
  // The installer is made of pattern bytes from offset 0, the same generator that the range test
  // compares slices against.
  EXPECT_EQ(installer.body, patternBytes(0, ServedTree::kInstallerSize));

  const auto page = fetch(url("/zky/xukeXieyi.html"));
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");

  // An empty file is still a 200 answer with a zero length, not a 404.
  const auto empty = fetch(url("/empty.bin"));
  EXPECT_EQ(empty.code, CURLE_OK);
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.header("content-length"), "0");

  EXPECT_EQ(fetch(url("/download/release/missing.exe")).status, 404);
  EXPECT_EQ(fetch(url("/zk")).status, 404);  // a folder without index.html
  EXPECT_EQ(fetch(url("/inside-link")).body, ServedTree::kTallisex);  // a link within the root
}

TEST_F(ServingTest, AnswersRangesWith206ClampsThemAndRefusesOnesPastTheEnd) {
  ASSERT_TRUE(backend_.running());
  // The cases show the size: "bytes=299990-" yields 10 bytes, so the file is 300000 bytes long.
  constexpr std::size_t size = ServedTree::kInstallerSize;
  struct Case {
    std::string range;
    long status;
    std::size_t start;
    std::size_t length;
  };
  // Each case gives the Range header, the expected status and the slice of the pattern expected in
  // the body; start and length are unused for 416. For example, "bytes=299990-5000000" has its end
  // clamped to 299999, giving 10 bytes and "bytes 299990-299999/300000"; "bytes=-100" is a suffix,
  // giving start 299900.
  const std::vector<Case> cases = {
      {"bytes=0-", 206, 0, size},
      {"bytes=1000-1999", 206, 1000, 1000},
      {"bytes=299990-", 206, 299990, 10},
      {"bytes=299990-5000000", 206, 299990, 10},  // end clamped
      {"bytes=-100", 206, size - 100, 100},       // suffix
      {"bytes=-5000000", 206, 0, size},
      {"bytes=300000-", 416, 0, 0},  // starts at the end
      {"bytes=9000000-", 416, 0, 0},
      {"bytes=0-9,20-29", 200, 0, size},  // several ranges: the whole body
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    FetchOptions options;
    options.range = c.range;
    const auto result = fetch(url(ServedTree::kInstallerPath), options);
    EXPECT_EQ(result.code, CURLE_OK);
    ASSERT_EQ(result.status, c.status);
    if (c.status == 416) {
      EXPECT_EQ(result.header("content-range"), "bytes */" + std::to_string(size));
      continue;
    }
    EXPECT_EQ(result.body.size(), c.length);
    // EXPECT_TRUE reports only that the slices differ, without printing both bodies, which can be
    // up to 300000 bytes.
    EXPECT_TRUE(result.body == patternBytes(c.start, c.length));
    EXPECT_EQ(result.header("content-length"), std::to_string(c.length));
    if (c.status == 206) {
      EXPECT_EQ(result.header("content-range"),
                "bytes " + std::to_string(c.start) + "-" +
                    std::to_string(c.start + c.length - 1) + "/" + std::to_string(size));
    } else {
      // When several ranges are asked for, the full 200 answer must carry no Content-Range at all.
      EXPECT_FALSE(result.hasHeader("content-range"));
    }
  }
}

// openid must be a non-empty string of digits that matches a known entry, and packageName is
// optional. An unknown number, an empty value, a value with a letter, an escaped path and a query
// with no openid all give 404.
TEST_F(ServingTest, AnswersTheGameConfigurationByNumericOpenid) {
  ASSERT_TRUE(backend_.running());
  const auto found = fetch(url("/zud/properties?openid=12345&packageName=com.game"));
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.body, ServedTree::kProperties);
  EXPECT_EQ(found.header("content-type"), "application/json");
  EXPECT_EQ(fetch(url("/zud/properties?openid=12345")).body, ServedTree::kProperties);

  for (const char* query : {"openid=99999", "openid=", "openid=12a45", "openid=..%2F..%2Fleak",
                            "packageName=com.game"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(fetch(url(std::string("/zud/properties?") + query)).status, 404);
  }
}

// pathAsIs keeps curl from resolving "../" before sending, so the server itself must see and
// refuse each escape. The escapes are written plainly, percent-encoded (upper and lower case,
// including an encoded slash or backslash), or reached through "/leak", which is expected to be
// refused where "/inside-link" above is served.
TEST_F(ServingTest, RefusesPathsThatLeaveTheRoot) {
  ASSERT_TRUE(backend_.running());
  FetchOptions asIs;
  asIs.pathAsIs = true;
  const std::string outsideName = "/../secret.txt";
  for (const std::string& path :
       {outsideName, std::string("/zk/../../secret.txt"), std::string("/%2e%2e/secret.txt"),
        std::string("/%2E%2E%2Fsecret.txt"), std::string("/zk/%2e%2e/%2e%2e/secret.txt"),
        std::string("/leak"), std::string("/zk%5c..%5c..%5csecret.txt")}) {
    SCOPED_TRACE(path);
    const auto result = fetch(url(path), asIs);
    // The transfer itself succeeds; the refusal comes only as an HTTP status.
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 403);
    // Not even the file's name may appear in the refusal, let alone its contents.
    EXPECT_EQ(result.body.find("secret"), std::string::npos);
  }
}

TEST_F(ServingTest, WritesOneRequestLinePerRequestWithWhatWasSent) {
  ASSERT_TRUE(backend_.running());
  FetchOptions ranged;
  ranged.range = "bytes=1000-";
  FetchOptions agent;
  agent.headers = {"User-Agent: vireo-test/1"};
  fetch(url("/zk/tallisex?x=1"), agent);
  fetch(url(ServedTree::kInstallerPath), ranged);
  fetch(url("/nothing"));

  // Each answer is logged by the worker that sent it, so lines of requests
  // on different connections may come in either order.
  const auto lines = backend_.waitForRequestLines(3);
  ASSERT_EQ(lines.size(), 3u);
  // Lines are keyed by their logged path, which keeps the query string ("/zk/tallisex?x=1"),
  // because their order is not fixed.
  std::map<std::string, rapidjson::Document> byPath;
  for (const auto& line : lines) {
    auto document = parseJson(line);
    ASSERT_TRUE(document.IsObject()) << line;
    byPath[document["path"].GetString()] = std::move(document);
  }
  ASSERT_EQ(byPath.count("/zk/tallisex?x=1"), 1u);
  const auto& first = byPath["/zk/tallisex?x=1"];
  EXPECT_STREQ(first["method"].GetString(), "GET");
  // With no Range header sent, the field is present as JSON null rather than missing.
  EXPECT_TRUE(first["range"].IsNull());
  EXPECT_EQ(first["status"].GetInt(), 200);
  EXPECT_EQ(first["bytes"].GetUint64(), std::string(ServedTree::kTallisex).size());
  EXPECT_TRUE(first["complete"].GetBool());
  // Header names are logged in lower case whatever case the client sent.
  EXPECT_STREQ(first["headers"]["user-agent"].GetString(), "vireo-test/1");

  ASSERT_EQ(byPath.count(ServedTree::kInstallerPath), 1u);
  const auto& second = byPath[ServedTree::kInstallerPath];
  EXPECT_STREQ(second["range"].GetString(), "bytes=1000-");
  EXPECT_EQ(second["status"].GetInt(), 206);
  // A 206 answer logs only the bytes sent: 300000 - 1000 = 299000.
  EXPECT_EQ(second["bytes"].GetUint64(), ServedTree::kInstallerSize - 1000);

  ASSERT_EQ(byPath.count("/nothing"), 1u);
  EXPECT_EQ(byPath["/nothing"]["status"].GetInt(), 404);
}

TEST_F(ServingTest, ListensOnTheLoopbackAddressOnly) {
  ASSERT_TRUE(backend_.running());
  // A listening socket in /proc/net/tcp: "local_address" 0100007F:PORT, state 0A.
  char portHex[16];
  // /proc/net/tcp writes ports as four upper-case hex digits; for example, port 8080 appears as
  // "1F90".
  std::snprintf(portHex, sizeof portHex, "%04X", backend_.port());
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::vector<std::string> listening;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    // The local field looks like "0100007F:1F90", so the port starts at index 9; state "0A" marks
    // a listening socket.
    if (state == "0A" && local.size() > 9 && local.substr(9) == portHex) listening.push_back(local);
  }
  // Exactly one listening entry on this port means the server is not also bound to another address
  // such as 00000000.
  ASSERT_EQ(listening.size(), 1u);
  // 0100007F is the table's little-endian hex form of 127.0.0.1.
  EXPECT_EQ(listening[0].substr(0, 8), "0100007F");
}

}  // namespace
}  // namespace vireo::testing
