// The game offer between threads: the customisation of the installed
// emulator waits (within its limit) for a configuration that urlThread is
// still fetching, and teardown in the middle of the customisation's
// transfers ends the install thread in time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameconfig_fixture.h"

namespace gameconfig_tests {
namespace {

constexpr const char* kCustomiseFunction = "BXDownloaderModel::applyGameConfig";
constexpr const char* kAnswer = R"({"zud9": {"url": "https://h/9.exe", "ver": "9.1.2"}})";
constexpr const char* kReply =
    R"({"data": {"packageName": "com.example.game", "startupTitle": "Title"}})";

class GameOfferTest : public GameConfigTest {
 protected:
  // A profile with these time-outs and the services at the back end.
  void serveWith(const std::string& timeouts, BackendOptions options = {}) {
    serve(std::move(options));
    sandbox_.rewriteProfile(vireo::testing::servicesKey(backend_->baseUrl(),
                                                        vireo::testing::kClosedService) +
                            ", \"timeouts\": {" + timeouts + "}");
    sandbox_.installInProcess();
    serveFile("/zk/tallisex", kAnswer);
    serveReply("20391", kReply);
  }

  // What init does, then the installation at once: no full installer is on
  // disk, so the install thread goes on to the customisation straight away.
  void initAndInstall() {
    BXDownloaderModel::Notifications slots = vireo::testing::quietNotifications();
    slots.onInstallFinished = [this](bool) { installFinished_ = true; };
    ASSERT_TRUE(model().setNotifications(std::move(slots)));
    model().openid = L"20391";
    model().init(nullptr);
    model().setInstallPath(kInstallDir);
    model().startInstall();
  }

  bool customised() const { return log_.has(kCustomiseFunction, L"start save config"); }
  // The customisation has ended once the end of the installation arrives.
  bool waitForCustomisation() {
    return runLoopUntil([this] { return installFinished_; }, 15000);
  }

  bool installFinished_ = false;
};

TEST_F(GameOfferTest, TheCustomisationWaitsForAConfigurationStillBeingFetched) {
  serveWith("\"gameOfferWait\": 10000");
  ASSERT_TRUE(backend_->addFault("/zud/*:stall-before=1500"));
  initAndInstall();
  ASSERT_TRUE(waitForCustomisation());
  EXPECT_EQ(readHostFile(dataHost("data.ini")),
            "[setting]\r\nadshow=0\r\ntitle=Title\r\nrunapp=com.example.game\r\n");
  EXPECT_TRUE(log_.hasPrefix(kCustomiseFunction, L"the game configuration is still being fetched"));
}

TEST_F(GameOfferTest, TheCustomisationWaitsNoLongerThanItsLimit) {
  serveWith("\"gameOfferWait\": 300, \"threadStop\": 5000");
  ASSERT_TRUE(backend_->addFault("/zud/*:stall-before=4000"));
  const auto start = Clock::now();
  initAndInstall();
  ASSERT_TRUE(runLoopUntil([this] { return customised(); }));
  ASSERT_TRUE(runLoopUntil([this] {
    return log_.has(kCustomiseFunction, L"no game configuration yet; the emulator is customised without it");
  }));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
  // Nothing of the configuration, and nothing half of it.
  EXPECT_FALSE(hostFileExists(dataHost("data.ini")));
}

// Teardown while the customisation fetches a picture, on the second stack
// and on its libcurl fall-back: the transfer is interrupted and the install
// thread ends well within a long "threadStop" (nothing is let go).
TEST_F(GameOfferTest, TeardownDuringACustomisationTransferEndsTheInstallThreadInTime) {
  const struct {
    const char* name;
    std::vector<std::string> faults;
    std::size_t answeredBefore;  // requests answered before the one that hangs
  } cases[] = {
      {"second stack", {"/p/*:stall-before=8000"}, 0},
      {"libcurl", {"/p/*:status=500,once", "/p/*:stall-before=8000,once"}, 1},
  };
  serveWith("\"threadStop\": 5000");
  serveFile("/p/h.jpg", "landscape");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BXDownloaderModel& m = freshModel();
    log_.clear();
    ASSERT_TRUE(backend_->clearFaults());
    for (const auto& fault : c.faults) ASSERT_TRUE(backend_->addFault(fault));
    const std::size_t requestsBefore = backend_->requestLines().size();
    GameOffer offer;
    offer.config.loadingImageH = servedUrl("/p/h.jpg");
    m.setGameOffer(offer);
    m.startInstall();
    ASSERT_TRUE(runLoopUntil([this] { return customised(); }));
    ASSERT_EQ(backend_->waitForRequestLines(requestsBefore + c.answeredBefore).size(),
              requestsBefore + c.answeredBefore);
    runPosted(300);
    const auto start = Clock::now();
    m.uninit();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_FALSE(m.threadLetGo());
    EXPECT_FALSE(hostFileExists(dataHost("launch_1920.jpg")) &&
                 readHostFile(dataHost("launch_1920.jpg")) == "landscape");
  }
}

}  // namespace
}  // namespace gameconfig_tests
