// ZKReporter against the stand-in back end: when batches leave, what they
// carry, how they are signed, and how stop behaves when the service hangs.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "report/event_reports.h"
#include "report/zk_reporter.h"
#include "reporter_fixture.h"

namespace report_tests {
namespace {

using namespace std::chrono_literals;

// Property names each event's "properties" object must start with, in this order. memberNames
// lists members in document order and the comparisons are between vectors, so a reordering fails
// just as a missing name does.
const std::vector<std::string> kCommonProperties = {"zud_version", "downloader_version", "zud_mac",
                                                    "device_id", "openid"};

// Collects each event's "eventKey" in upload order. The body must be an array, and each of its
// elements must hold a string eventKey, or rapidjson's accessors fail.
std::vector<std::string> eventKeys(const rapidjson::Value& body) {
  std::vector<std::string> keys;
  for (const auto& event : body.GetArray()) keys.emplace_back(event["eventKey"].GetString());
  return keys;
}

// Checks one upload as the back end recorded it: an object whose "valid" flag is the back end's
// verdict on the request and whose "body" is the event array. The "reason" text is streamed into
// the message only when the expectation fails, so a valid record needs no reason member. An ASSERT
// here returns only from this helper, not from the calling test.
void expectValidBatch(const rapidjson::Document& record, std::size_t events) {
  ASSERT_TRUE(record.IsObject() && record.HasMember("valid") && record.HasMember("body"));
  EXPECT_TRUE(record["valid"].GetBool()) << record["reason"].GetString();
  ASSERT_TRUE(record["body"].IsArray());
  EXPECT_EQ(record["body"].Size(), events);
}

// Each case gets a fresh reporter started with the same identifiers. Only the trigger and the
// expected batch size differ between cases.
TEST_F(ReporterTest, TwoEventsWaitUntilAThirdEventAFlushOrStop) {
  serve();
  enum class Trigger { ThirdEvent, Flush, Stop };
  const struct {
    Trigger trigger;
    const char* name;
    std::size_t events;
  } cases[] = {{Trigger::ThirdEvent, "third event", 3},
               {Trigger::Flush, "flush", 2},
               {Trigger::Stop, "stop", 2}};
  // Records pile up on the one back end across the cases, so each case notes how many exist before
  // it and reads its own batch at that index.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = recordCount();
    ZKReporter reporter;
    reporter.start(L"openid-1", L"PCID-1");
    reporter.report(L"start_download");
    reporter.report(L"downloader_start_install");
    // The pause gives the reporter's thread time to send if two events were enough to start an
    // upload. The unchanged record count then shows they stay queued.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(recordCount(), before);
    EXPECT_EQ(reporter.pendingCount(), 2u);

    // Only the third event changes the batch. Flush and stop both send the two events already
    // pending, and pendingCount must be zero afterwards in every case.
    switch (c.trigger) {
      case Trigger::ThirdEvent:
        reporter.report(L"downloader_start_install_success");
        break;
      case Trigger::Flush:
        reporter.flush();
        break;
      case Trigger::Stop:
        reporter.stop();
        // Uploaded before the thread ended, so before stop returned.
        EXPECT_EQ(recordCount(), before + 1);
        break;
    }
    const auto batch = record(before);
    expectValidBatch(batch, c.events);
    std::vector<std::string> expected = {"start_download", "downloader_start_install"};
    if (c.events == 3) expected.push_back("downloader_start_install_success");
    EXPECT_EQ(eventKeys(batch["body"]), expected);
    EXPECT_EQ(reporter.pendingCount(), 0u);
  }
}

// The fault holds the first upload for 1.5 s, once. "post report quest" in the thread log shows
// that upload is under way, so user_cancel arrives while it hangs. stop must wait for the first
// upload and then send user_cancel in a second batch of its own rather than drop it.
TEST_F(ReporterTest, AnEventReportedDuringTheUploadThatStopWaitsForStillGoesOut) {
  BackendOptions options;
  options.faults = {"/collection/biz/upload:stall-before=1500,once"};
  serve(options);
  ZKReporter reporter;
  reporter.start(L"openid-1", L"PCID-1");
  reporter.report(L"call_zud");
  reporter.flush();
  ASSERT_TRUE(waitForMessage(L"post report quest"));
  reporter.report(L"user_cancel", report::stringProperty("cancel_reason", L"installed"));
  reporter.stop();

  ASSERT_EQ(recordCount(), 2u);
  EXPECT_EQ(eventKeys(record(0)["body"]), std::vector<std::string>{"call_zud"});
  EXPECT_EQ(eventKeys(record(1)["body"]), std::vector<std::string>{"user_cancel"});
}

// Events are queued before start, and stop follows start at once, so the thread may first run only
// after stop was called. Five rounds make that ordering likely at least once, and each round
// requires exactly one upload holding both events.
TEST_F(ReporterTest, AStopRightAfterStartStillUploadsWhatWasQueued) {
  serve();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const std::size_t before = recordCount();
    ZKReporter reporter;
    reporter.report(L"start_download");
    reporter.report(L"user_cancel", report::stringProperty("cancel_reason", L"normal"));
    reporter.start(L"openid-1", L"PCID-1");
    reporter.stop();  // often before the thread has run at all
    ASSERT_EQ(recordCount(), before + 1);
    EXPECT_EQ(eventKeys(record(before)["body"]),
              (std::vector<std::string>{"start_download", "user_cancel"}));
  }
}

// With nothing queued, flush wakes the thread, which logs "no body" and goes back to waiting; the
// second "waitfor event" marks that turn as finished. After stop and a short pause, the back end
// must have seen no request line at all, not merely no valid record.
TEST_F(ReporterTest, FlushWithAnEmptyQueueSendsNothingAndLogsNoBody) {
  serve();
  ZKReporter reporter;
  reporter.start(L"openid-1", L"PCID-1");
  ASSERT_TRUE(waitForMessage(L"waitfor event"));
  reporter.flush();
  ASSERT_TRUE(waitForMessage(L"waitfor event", 2));
  const std::vector<std::wstring> expected = {L"waitfor event", L"event comming", L"no body",
                                              L"waitfor event"};
  EXPECT_EQ(threadMessages(), expected);
  reporter.stop();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(recordCount(), 0u);
  EXPECT_TRUE(backend_->requestLines().empty());
}

TEST_F(ReporterTest, EventsCarryTheCommonPropertiesInForceAtUploadThenTheFillersMember) {
  serve();
  ZKReporter reporter;
  // Reported before start: the machine identifier and openid are not known yet.
  reporter.report(L"start_download");
  reporter.report(L"user_cancel", report::stringProperty("cancel_reason", L"normal"));
  // start supplies openid and the machine identifier only after both events were queued. The
  // expectations below show those values still appear, so the common properties are taken when the
  // batch is built, not when an event is reported.
  reporter.start(L"openid-9", L"PCID-9");
  reporter.flush();

  const auto batch = record(0);
  expectValidBatch(batch, 2);
  const auto& plain = batch["body"][0];
  const auto& withFiller = batch["body"][1];
  // Member order is checked too: the four fixed fields, then properties. zud_mac and device_id
  // both carry the second argument given to start.
  EXPECT_EQ(memberNames(plain),
            (std::vector<std::string>{"appId", "eventId", "eventKey", "timestamp", "properties"}));
  EXPECT_EQ(plain["appId"].GetInt(), 1);
  EXPECT_EQ(memberNames(plain["properties"]), kCommonProperties);
  EXPECT_STREQ(plain["properties"]["zud_version"].GetString(), "24.12.26");
  EXPECT_STREQ(plain["properties"]["downloader_version"].GetString(), "24.12.26");
  EXPECT_STREQ(plain["properties"]["zud_mac"].GetString(), "PCID-9");
  EXPECT_STREQ(plain["properties"]["device_id"].GetString(), "PCID-9");
  EXPECT_STREQ(plain["properties"]["openid"].GetString(), "openid-9");

  // The filler's own property must come after every common property.
  std::vector<std::string> withCancel = kCommonProperties;
  withCancel.push_back("cancel_reason");
  EXPECT_EQ(memberNames(withFiller["properties"]), withCancel);
  EXPECT_STREQ(withFiller["properties"]["cancel_reason"].GetString(), "normal");

  // Whole seconds in milliseconds, reported a moment ago; one new identifier per event.
  const auto now = static_cast<std::uint64_t>(std::time(nullptr)) * 1000;
  // now is taken after the upload and truncated to whole seconds, so a timestamp from the current
  // second equals now; e.g. at 12.4 s both are 12000. The 60 s window only bounds how old the
  // timestamp may be.
  for (const auto* event : {&plain, &withFiller}) {
    ASSERT_TRUE((*event)["timestamp"].IsUint64());
    const std::uint64_t time = (*event)["timestamp"].GetUint64();
    EXPECT_EQ(time % 1000, 0u);
    EXPECT_LE(time, now);
    EXPECT_GE(time + 60000, now);
  }
  // The identifier is checked only for length and for being distinct between the two events.
  EXPECT_GT(std::string(plain["eventId"].GetString()).size(), 30u);
  EXPECT_STRNE(plain["eventId"].GetString(), withFiller["eventId"].GetString());
}

// Test certificates are made in the sandbox folder, the back end serves them over TLS, and the
// reporter's configuration names their CA as trusted. The rfind at position 0 is a starts-with
// check that the URL really uses https.
TEST_F(ReporterTest, AnHttpsUploadIsSignedAsTheBackEndRecomputesSentAsUtf8AndLogged) {
  const auto certs = vireo::testing::makeTestCertificates(sandbox_.folder() + "/certs");
  ASSERT_TRUE(certs.ok);
  BackendOptions options;
  options.tlsCertificate = certs.serverCertificate;
  options.tlsKey = certs.serverKey;
  serve(options, "\"trustedCA\": \"" + certs.caCertificate + "\"");
  ASSERT_EQ(backend_->baseUrl().rfind("https://", 0), 0u);

  ZKReporter reporter;
  reporter.start(L"\u73a9\u5bb6-1", L"PCID-1");  // an openid beyond ASCII
  reporter.report(L"complete_install");
  reporter.flush();
  const auto batch = record(0);
  expectValidBatch(batch, 1);
  // The expected bytes are the UTF-8 encoding of the wide openid passed to start, with no byte
  // replaced.
  EXPECT_STREQ(batch["body"][0]["properties"]["openid"].GetString(), "\xe7\x8e\xa9\xe5\xae\xb6-1");

  // Text the ANSI code page (GBK) cannot hold, Thai and an emoji, arrives
  // intact too, never as "?".
  reporter.report(L"downloader_jump",
                  report::stringProperty("link_address", L"https://x/\u0e01\U0001F600"));
  reporter.flush();
  const auto beyond = record(1);
  expectValidBatch(beyond, 1);
  EXPECT_STREQ(beyond["body"][0]["properties"]["link_address"].GetString(),
               "https://x/\xe0\xb8\x81\xf0\x9f\x98\x80");
  EXPECT_STREQ(beyond["body"][0]["properties"]["openid"].GetString(), "\xe7\x8e\xa9\xe5\xae\xb6-1");
  // Headers come from the first record; its signature header must equal the one the back end
  // recomputed from the same request.
  const auto& headers = batch["headers"];
  EXPECT_STREQ(headers["content-type"].GetString(), "application/json;charset=UTF-8");
  EXPECT_STREQ(headers["signature"].GetString(), batch["expectedSignature"].GetString());
  // The header timestamp is in milliseconds, while now is truncated to the second, so values up to
  // now + 999 are allowed; e.g. a request sent at 12.345 s carries 12345 against a now of 12000.
  const std::string timestamp = headers["timestamp"].GetString();
  const auto now = static_cast<std::uint64_t>(std::time(nullptr)) * 1000;
  EXPECT_LE(std::stoull(timestamp), now + 999);
  EXPECT_GE(std::stoull(timestamp) + 60000, now);

  // Body, request line, answer; the body as it was sent.
  ASSERT_TRUE(waitForMessage(L"report ret:{\"code\":0,\"msg\":\"ok\"}"));
  // The thread log of the first upload, in order: waiting, woken, the body as pretty-printed JSON,
  // the request. The answer follows those four, which is why at least five messages are required.
  const auto messages = threadMessages();
  ASSERT_GE(messages.size(), 5u);
  EXPECT_EQ(messages[0], L"waitfor event");
  EXPECT_EQ(messages[1], L"event comming");
  EXPECT_EQ(messages[2].rfind(L"[\n    {\n        \"appId\": 1,\n", 0), 0u) << messages[2];
  EXPECT_NE(messages[2].find(L"\"eventKey\": \"complete_install\""), std::wstring::npos);
  EXPECT_EQ(messages[3], L"post report quest");
}

TEST_F(ReporterTest, StopReturnsWithinItsLimitWhenTheServiceStallsOrIsUnreachable) {
  // Configuration JSON that caps how long stop waits at 1000 ms.
  const std::string stopWait = "\"timeouts\": {\"reporterStop\": 1000}";
  struct Case {
    const char* name;
    bool stall;
  };
  // In the stalling case the server holds each upload 30 s before answering. In the unreachable
  // case a back end is started only to get an address, then stopped, and the reporter is pointed
  // at that dead address.
  for (const Case c : {Case{"stalling", true}, Case{"unreachable", false}}) {
    SCOPED_TRACE(c.name);
    log_.clear();
    if (c.stall) {
      BackendOptions options;
      options.faults = {"/collection/biz/upload:stall-before=30000"};
      serve(options, stopWait);
    } else {
      serve({}, stopWait);
      const std::string address = backend_->baseUrl();
      backend_->stop();  // nothing listens on its port any more
      useAnalytics(address, stopWait);
    }
    // A let-go thread may still use its reporter: it is never freed.
    static auto* const keptAlive = new std::vector<ZKReporter*>();
    auto* reporter = new ZKReporter();
    keptAlive->push_back(reporter);

    reporter->start(L"openid-1", L"PCID-1");
    reporter->report(L"user_cancel", report::stringProperty("cancel_reason", L"normal"));
    reporter->flush();
    ASSERT_TRUE(waitForMessage(L"post report quest"));
    if (c.stall) std::this_thread::sleep_for(200ms);  // the request is in the air

    // In the stall case stop must give up near its 1 s limit (at least 900 ms, allowing for timer
    // slack) yet well under 3 s. The unreachable case has only the upper bound, since a refused
    // connection can end before the limit.
    const auto began = std::chrono::steady_clock::now();
    reporter->stop();
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_LT(took, 3s);
    if (c.stall) {
      EXPECT_GE(took, 900ms);
    }
    // The abandoned transfer ends soon after: the let-go thread finishes.
    EXPECT_TRUE(waitForMessage(L"report ret:", 1, 5s));
  }
}

// A filler runs outside the reporter's lock: a caller that reports while a
// batch is being built is never held up by it.
TEST_F(ReporterTest, FillersDoNotHoldUpThoseWhoReport) {
  serve();
  ZKReporter reporter;
  reporter.start(L"openid-1", L"PCID-1");
  // Starts true, so a filler that never ran leaves the test failing.
  std::atomic<bool> reportWaited{true};  // written on the reporter's thread
  reporter.report(L"start_download", [&](rapidjson::Value&, rapidjson::Document::AllocatorType&) {
    // The filler reports from a second thread and waits up to 1 s. If report blocked on a lock
    // held while fillers run, the wait would time out and reportWaited would stay true.
    // downloader_jump lands in the next batch, because the batch being built holds only
    // start_download; the second flush sends it.
    auto other = std::async(std::launch::async, [&] { reporter.report(L"downloader_jump"); });
    reportWaited = other.wait_for(1s) != std::future_status::ready;
  });
  reporter.flush();
  expectValidBatch(record(0), 1);
  EXPECT_FALSE(reportWaited.load());
  reporter.flush();
  EXPECT_EQ(eventKeys(record(1)["body"]), std::vector<std::string>{"downloader_jump"});
}

TEST_F(ReporterTest, TheProcessWideReporterCarriesTheVocabularyHelpers) {
  serve();
  // getInstance returns the same object on each call.
  ZKReporter* reporter = ZKReporter::getInstance();
  EXPECT_EQ(reporter, ZKReporter::getInstance());
  reporter->start(L"openid-3", L"PCID-3");

  // Neither helper uploads on its own: after 200 ms the back end still has no record.
  report::reportEvent(report::key::kStartDownload);
  report::reportRunError(193);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(recordCount(), 0u);  // neither flushes
  // Leaving while downloading: both events in the same upload as what was pending.
  report::reportExitConfirmed(1);
  auto batch = record(0);
  expectValidBatch(batch, 4);
  EXPECT_EQ(eventKeys(batch["body"]),
            (std::vector<std::string>{"start_download", "downloader_install_fail", "user_cancel",
                                      "download_fail"}));
  // Run error 193 becomes failure_reason "runerror_193". reportExitConfirmed(1) adds user_cancel
  // with reason "downloading" and download_fail with reason "user_cancel", then sends all four
  // events together.
  EXPECT_STREQ(batch["body"][1]["properties"]["failure_reason"].GetString(), "runerror_193");
  EXPECT_STREQ(batch["body"][2]["properties"]["cancel_reason"].GetString(), "downloading");
  EXPECT_STREQ(batch["body"][3]["properties"]["failure_reason"].GetString(), "user_cancel");

  report::reportInstallError(0xFFFFFFFB);  // flushes by itself
  batch = record(1);
  expectValidBatch(batch, 1);
  EXPECT_STREQ(batch["body"][0]["eventKey"].GetString(), "downloader_install_fail");
  // The code is read as a signed 32-bit value: 0xFFFFFFFB is -5, so the reason is "errorcode_-5".
  EXPECT_STREQ(batch["body"][0]["properties"]["failure_reason"].GetString(), "errorcode_-5");

  // reportJump only queues; stop sends the event as the third batch.
  report::reportJump(L"http://www.vireo.example/");
  reporter->stop();
  batch = record(2);
  expectValidBatch(batch, 1);
  EXPECT_STREQ(batch["body"][0]["properties"]["link_address"].GetString(),
               "http://www.vireo.example/");
}

}  // namespace
}  // namespace report_tests
