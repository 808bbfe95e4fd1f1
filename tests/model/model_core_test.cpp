// The model's start and end: init computes the location, starts the
// reporter and resolves the address in the background; the default-address
// tick and teardown stop a resolution that hangs, within their limits.
#include <string>

#include "model_fixture.h"
#include "report/zk_reporter.h"

namespace model_tests {
namespace {

constexpr const char* kAnswer = R"({"zud9": {"url": "https://h/9.exe", "ver": "9.1.2"}})";

// Teardown may wait up to "threadStop" for each thread and let it go after
// that; the tests make that limit long, so that a thread which ends only by
// being let go shows in the time, and ask the model whether it let one go.
constexpr const char* kLongThreadStop = "\"timeouts\": {\"threadStop\": 5000}";
constexpr long kWellWithinThreadStopMs = 2500;

TEST_F(ModelTest, InitResolvesTheAddressInTheBackground) {
  serve({}, kLongThreadStop);
  serveFile("/zk/tallisex", kAnswer);
  model().init(nullptr);
  // The edition's folder on the only drive.
  EXPECT_EQ(model().getInstallPath(), L"C:\\tallis\\Vireo9\\");
  ASSERT_TRUE(runLoopUntil([this] { return !model().getPlayerAddress().url.empty(); }, 10000));
  EXPECT_EQ(model().getPlayerAddress().url, L"https://h/9.exe");
  EXPECT_EQ(model().getPlayerAddress().version, L"9.1.2");
  // The reporter runs and uploads to the analytics service.
  ZKReporter::getInstance()->report(L"start_download");
  ZKReporter::getInstance()->flush();
  EXPECT_TRUE(waitForReport("start_download"));

  const auto start = Clock::now();
  model().uninit();
  EXPECT_LT(millisecondsSince(start), kWellWithinThreadStopMs);
  EXPECT_FALSE(model().threadLetGo());
}

// Teardown in the middle of each transfer of urlThread: the resolution and
// the game configuration, each on the second stack and on its libcurl
// fall-back. The transfer is interrupted, the thread ends in time, and what
// it would have fetched is not written.
TEST_F(ModelTest, TeardownInTheMiddleOfEachTransferOfTheResolutionThreadEndsItInTime) {
  const struct {
    const char* name;
    std::vector<std::string> faults;
    std::size_t answeredBefore;  // requests answered before the one that hangs
  } cases[] = {
      {"resolution, second stack", {"/zk/tallisex:stall-before=8000"}, 0},
      {"resolution, libcurl",
       {"/zk/tallisex:status=500,once", "/zk/tallisex:stall-before=8000,once"}, 1},
      {"game configuration, second stack", {"/zud/*:stall-before=8000"}, 1},
      {"game configuration, libcurl",
       {"/zud/*:status=500,once", "/zud/*:stall-before=8000,once"}, 2},
  };
  serve({}, kLongThreadStop);
  serveFile("/zk/tallisex", kAnswer);
  serveFile("/zud/properties/20391.json", R"({"data": {"packageName": "com.example.game"}})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(startCase(c.faults));
    const std::size_t requestsBefore = backend_->requestLines().size();
    model().openid = L"20391";
    model().init(nullptr);
    // Once the earlier requests are answered, the next one hangs.
    ASSERT_EQ(backend_->waitForRequestLines(requestsBefore + c.answeredBefore).size(),
              requestsBefore + c.answeredBefore);
    runLoopFor(300);
    const auto start = Clock::now();
    model().uninit();
    EXPECT_LT(millisecondsSince(start), kWellWithinThreadStopMs);
    EXPECT_FALSE(model().threadLetGo());
    runLoopFor(200);
    const bool resolving = std::string(c.name).rfind("resolution", 0) == 0;
    if (resolving) {
      EXPECT_TRUE(model().getPlayerAddress().url.empty());
    }
    EXPECT_TRUE(model().getGameOffer().items.empty());
  }
}

TEST_F(ModelTest, TheDefaultAddressTickStopsAResolutionThatHangs) {
  BackendOptions options;
  options.faults = {"/zk/tallisex:stall-before=8000"};
  serve(options, "\"timeouts\": {\"defaultUrlTick\": 300, \"threadStop\": 5000}");
  serveFile("/zk/tallisex", kAnswer);
  serveInstaller();
  model().init(nullptr);
  const auto start = Clock::now();
  model().startDownloadPlayerEx();
  ASSERT_TRUE(runLoopUntil([this] { return notified_.outcomes() > 0; }, 10000));
  EXPECT_EQ(notified_.succeeded, 1);
  // Two ticks and the download; the hanging request held nothing up.
  EXPECT_LT(millisecondsSince(start), 3000);
  EXPECT_FALSE(model().threadLetGo());
  const PlayerAddress address = model().getPlayerAddress();
  EXPECT_EQ(address.url, ConfigImp::getInstance()->getDefaultInstallerUrl());
  // No version arrived: the file is named after the moment.
  ASSERT_FALSE(address.version.empty());
  EXPECT_TRUE(hostFileExists(sandbox_.driveRoot('C') + "/tallis/Vireo9/zkinst_" +
                             utility::ustring::wideToUtf8(address.version) + ".exe"));
}

// The window fills all seven slots at once. A set with an empty slot is
// refused with a line naming it and changes nothing; before any window took
// them, a slot only says so: no notification can throw on the UI thread.
TEST_F(ModelTest, NotificationSlotsAreTakenOnlyAsAFullSet) {
  serve();
  writeHostFile(hostTarget(), installer());  // reused at once: onDownloadSucceeded, directly
  BXDownloaderModel& m = *BXDownloaderModel::getInstance();  // no window filled its slots
  m.setInstallPath(kInstallDir);
  PlayerAddress address;
  address.version = utility::ustring::utf8ToWide(kVersion);
  m.setPlayerAddress(address);
  ASSERT_NO_THROW(m.realDownloadPlayer());
  EXPECT_TRUE(
      logged("BXDownloaderModel::setNotifications", L"onDownloadSucceeded: no window takes it yet"));

  int succeeded = 0;
  BXDownloaderModel::Notifications partial = vireo::testing::quietNotifications();
  partial.onDownloadSucceeded = [&] { ++succeeded; };
  partial.onAppInfo = nullptr;
  partial.onNetworkUnavailable = nullptr;
  EXPECT_FALSE(m.setNotifications(partial));
  EXPECT_TRUE(logged("BXDownloaderModel::setNotifications",
                     L"notification slots left empty: onAppInfo, onNetworkUnavailable; "
                     L"none of the new slots is taken"));
  m.realDownloadPlayer();
  EXPECT_EQ(succeeded, 0);
  m.uninit();
  BXDownloaderModel::deleteInstance();
}

}  // namespace
}  // namespace model_tests
