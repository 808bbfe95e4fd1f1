// Fault injection: each kind, "once" sequences, prefixes and combinations.
#include "backend_fixture.h"

namespace vireo::testing {
namespace {

// The ranged request below implies 300,000 bytes, since exactly 1,000 remain from offset 299,000.
constexpr std::size_t kSize = ServedTree::kInstallerSize;

class FaultsTest : public ::testing::Test {
 protected:
  FetchResult get(const std::string& path, const std::string& range = "") {
    FetchOptions options;
    options.range = range;
    return fetch(backend_.baseUrl() + path, options);
  }
  FetchResult getInstaller(const std::string& range = "") {
    return get(ServedTree::kInstallerPath, range);
  }

  ServedTree tree_;
  // Declared after tree_ so that the served tree exists when the backend starts on its root;
  // members are initialized in declaration order.
  BackendProcess backend_{tree_.root()};
};

TEST_F(FaultsTest, CutClosesTheConnectionAfterTheGivenBodyBytes) {
  ASSERT_TRUE(backend_.running());
  // A rule is a path, or a pattern ending in "*", followed by actions after a colon.
  ASSERT_TRUE(backend_.addFault("/download/release/*:cut=5000"));

  const auto whole = getInstaller();
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.code, CURLE_PARTIAL_FILE);
  // The full length is still announced, so the client sees the connection end early and reports a
  // partial file.
  EXPECT_EQ(whole.header("content-length"), std::to_string(kSize));  // the promise is kept
  EXPECT_TRUE(whole.body == patternBytes(0, 5000));

  // With a range the cut counts from the range start, so bytes 100,000 to 104,999 arrive.
  const auto ranged = getInstaller("bytes=100000-");  // N counts bytes of this body
  EXPECT_EQ(ranged.status, 206);
  EXPECT_EQ(ranged.code, CURLE_PARTIAL_FILE);
  EXPECT_TRUE(ranged.body == patternBytes(100000, 5000));

  const auto lines = backend_.waitForRequestLines(2);
  ASSERT_EQ(lines.size(), 2u);
  // The first recorded request line shows 5,000 bytes sent and the body not complete.
  const auto line = parseJson(lines[0]);
  EXPECT_EQ(line["bytes"].GetUint64(), 5000u);
  EXPECT_FALSE(line["complete"].GetBool());

  EXPECT_EQ(get("/zk/tallisex").code, CURLE_OK);  // other paths are untouched
}

TEST_F(FaultsTest, IgnoreRangeAnswers200WithTheWholeBody) {
  ASSERT_TRUE(backend_.running());
  // The Range header is ignored: status 200, no content-range and the whole body.
  ASSERT_TRUE(backend_.addFault(std::string(ServedTree::kInstallerPath) + ":ignore-range"));
  const auto result = getInstaller("bytes=1000-");
  EXPECT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.status, 200);
  EXPECT_FALSE(result.hasHeader("content-range"));
  EXPECT_TRUE(result.body == patternBytes(0, kSize));
}

TEST_F(FaultsTest, StatusAnswersThatStatusWithAnHtmlPage) {
  ASSERT_TRUE(backend_.running());
  for (int status : {404, 416, 500}) {
    SCOPED_TRACE(status);
    // Faults are cleared on each pass so that only this status rule applies.
    ASSERT_TRUE(backend_.clearFaults());
    ASSERT_TRUE(backend_.addFault("/zk/tallisex:status=" + std::to_string(status)));
    const auto result = get("/zk/tallisex", "bytes=0-");
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.header("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(result.body.find("<html>"), std::string::npos);
    EXPECT_NE(result.body.find(std::to_string(status)), std::string::npos);
  }
}

TEST_F(FaultsTest, StallsWaitBeforeTheAnswerOrInsideTheBody) {
  ASSERT_TRUE(backend_.running());
  ASSERT_TRUE(backend_.addFault("/zk/tallisex:stall-before=400"));
  const auto before = get("/zk/tallisex");
  EXPECT_EQ(before.body, ServedTree::kTallisex);
  // The stall is 400 ms before the headers; 0.38 s leaves room for timer rounding.
  EXPECT_GE(before.headersSeconds, 0.38);

  // The 800 ms pause falls inside the body, so the headers arrive in under 0.6 s while the
  // transfer takes at least 0.78 s. The earlier rule on /zk/tallisex does not apply to this path.
  ASSERT_TRUE(backend_.addFault(std::string(ServedTree::kInstallerPath) + ":stall-at=1000:800"));
  const auto inside = getInstaller();
  EXPECT_EQ(inside.code, CURLE_OK);
  EXPECT_TRUE(inside.body == patternBytes(0, kSize));
  EXPECT_LT(inside.headersSeconds, 0.6);  // the headers came before the stall
  EXPECT_GE(inside.seconds, 0.78);
}

TEST_F(FaultsTest, ChunkedSendsNoContentLength) {
  ASSERT_TRUE(backend_.running());
  ASSERT_TRUE(backend_.addFault("/download/*:chunked"));
  const auto whole = getInstaller();
  EXPECT_EQ(whole.code, CURLE_OK);
  EXPECT_EQ(whole.status, 200);
  EXPECT_FALSE(whole.hasHeader("content-length"));
  EXPECT_EQ(whole.header("transfer-encoding"), "chunked");
  EXPECT_TRUE(whole.body == patternBytes(0, kSize));

  // A partial answer is sent chunked too, without content-length.
  const auto ranged = getInstaller("bytes=299000-");
  EXPECT_EQ(ranged.status, 206);
  EXPECT_FALSE(ranged.hasHeader("content-length"));
  EXPECT_TRUE(ranged.body == patternBytes(299000, 1000));
}

TEST_F(FaultsTest, NoLengthEndsTheBodyByClosingAndCloseSaysSo) {
  ASSERT_TRUE(backend_.running());
  // Each once rule is used up by one request, in the order added: the first request gets
  // no-length, the second close and cut.
  ASSERT_TRUE(backend_.addFault("/download/*:no-length,once"));
  ASSERT_TRUE(backend_.addFault("/download/*:close,cut=5000,once"));
  const auto whole = getInstaller();
  // With neither length nor chunking, the body ends when the server closes, as the connection:
  // close header announces.
  EXPECT_EQ(whole.code, CURLE_OK);
  EXPECT_FALSE(whole.hasHeader("content-length"));
  EXPECT_FALSE(whole.hasHeader("transfer-encoding"));
  EXPECT_EQ(whole.header("connection"), "close");
  EXPECT_TRUE(whole.body == patternBytes(0, kSize));

  const auto cut = getInstaller();
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.header("connection"), "close");
  EXPECT_EQ(cut.header("content-length"), std::to_string(kSize));
  EXPECT_TRUE(cut.body == patternBytes(0, 5000));
}

TEST_F(FaultsTest, ThrottleHoldsTheRateRoughly) {
  ASSERT_TRUE(backend_.running());
  ASSERT_TRUE(backend_.addFault("/download/*:throttle=600000"));  // 300 kB at 600 kB/s
  const auto result = getInstaller();
  EXPECT_EQ(result.code, CURLE_OK);
  EXPECT_TRUE(result.body == patternBytes(0, kSize));
  // 300,000 bytes at 600,000 per second take about 0.5 s; the bounds allow for rate smoothing and
  // slow hosts.
  EXPECT_GE(result.seconds, 0.4);
  EXPECT_LT(result.seconds, 5.0);
}

TEST_F(FaultsTest, OnceRulesServeConsecutiveRequestsInTheirOrder) {
  ASSERT_TRUE(backend_.running());
  ASSERT_TRUE(backend_.addFault("/zk/tallisex:status=500,once"));
  ASSERT_TRUE(backend_.addFault("/zk/tallisex:cut=5:once"));
  EXPECT_EQ(get("/zk/tallisex").status, 500);
  const auto cut = get("/zk/tallisex");
  EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(cut.body.size(), 5u);
  // Both once rules are spent, so the third request is served normally.
  const auto clean = get("/zk/tallisex");
  EXPECT_EQ(clean.code, CURLE_OK);
  EXPECT_EQ(clean.body, ServedTree::kTallisex);
}

TEST_F(FaultsTest, LastingRulesCombineAndClearRemovesThem) {
  ASSERT_TRUE(backend_.running());
  ASSERT_TRUE(backend_.addFault("/download/*:throttle=200000"));
  ASSERT_TRUE(backend_.addFault(std::string(ServedTree::kInstallerPath) + ":cut=100000"));
  // The throttle and the cut both apply to the installer's path.
  const auto both = getInstaller();
  EXPECT_EQ(both.code, CURLE_PARTIAL_FILE);
  EXPECT_EQ(both.body.size(), 100000u);
  EXPECT_GE(both.seconds, 0.4);  // 100 kB at 200 kB/s

  ASSERT_TRUE(backend_.clearFaults());
  EXPECT_EQ(getInstaller().code, CURLE_OK);
}

TEST_F(FaultsTest, MalformedRulesAreRefused) {
  ASSERT_TRUE(backend_.running());
  // Each spec either lacks something (an action, a leading "/", a number, the second number of
  // stall-at) or gives a value or action that is refused.
  for (const char* spec : {"/zk/tallisex", "/zk/tallisex:", "zk:cut=1", "/x:cut=abc", "/x:status=200",
                           "/x:stall-at=5", "/x:throttle=0", "/x:once", "/x:explode"}) {
    SCOPED_TRACE(spec);
    EXPECT_FALSE(backend_.addFault(spec));
  }
  // None of the refused specs took effect.
  EXPECT_EQ(get("/zk/tallisex").code, CURLE_OK);
}

TEST(FaultsFromTheCommandLineTest, ApplyFromTheStartIncludingUploads) {
  ServedTree tree;
  BackendOptions options;
  options.control = false;
  // Rules given at start-up apply from the first request, including POSTs.
  options.faults = {"/collection/biz/upload:status=500", "/zk/*:status=404"};
  BackendProcess backend(tree.root(), options);
  ASSERT_TRUE(backend.running());

  EXPECT_EQ(fetch(backend.baseUrl() + "/zk/tallisex").status, 404);
  FetchOptions post;
  post.post = true;
  post.body = "[]";
  EXPECT_EQ(fetch(backend.baseUrl() + "/collection/biz/upload", post).status, 500);
  // A request answered by a fault is still written to the record log.
  EXPECT_EQ(backend.waitForRecordLines(1).size(), 1u);  // still recorded
  // Without the control option, rules cannot be added at run time.
  EXPECT_FALSE(backend.addFault("/x:cut=1"));           // no control without --control
}

}  // namespace
}  // namespace vireo::testing
