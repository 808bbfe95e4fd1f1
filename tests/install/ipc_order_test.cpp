// The full installer posts its verdict (11124 or 11125) and exits. The
// install thread sees the process end and posts the end of the installation;
// the verdict, sent before that end, must reach the UI thread first, or the
// window acts on the end of the installation without it (a failed
// installation taken for a good one, its report never sent). A stand-in that
// posts and exits at once, many times, with one CPU kept busy.
#include <atomic>
#include <thread>

#include "config/installer_contract.h"
#include "install_fixture.h"
#include "utility/window_ipc.h"

namespace install_tests {
namespace {

constexpr int kRuns = 40;
constexpr unsigned kFinished = 0;  // the end-of-install notice in the record

// Keeps one CPU busy while it lives.
class BusyCpu {
 public:
  BusyCpu() : thread_([this] {
      while (!stop_.load(std::memory_order_relaxed)) {
      }
    }) {}
  ~BusyCpu() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class IpcOrderTest : public InstallTest, public utility::IWindowIPCHandle {
 protected:
  IpcOrderTest() : InstallTest(R"("timeouts": {"installerWait": 20000})") {}

  int onHandleWindowIPC(unsigned int message, WPARAM, LPARAM) override {
    if (message != contract::kMsgInstallProgress) handled_.push_back(message);
    return 0;
  }

  // A model installs once: every run has a new one.
  void renewModel() {
    model_->uninit();
    BXDownloaderModel::deleteInstance();
    model_ = BXDownloaderModel::getInstance();
    model_->openid = L"20391";
    model_->setInstallPath(kInstallPath);
    PlayerAddress address;
    address.version = L"9.1.2";
    model_->setPlayerAddress(address);
    BXDownloaderModel::Notifications slots = quietNotifications();
    slots.onInstallFinished = [this](bool) { handled_.push_back(kFinished); };
    ASSERT_TRUE(model_->setNotifications(std::move(slots)));
  }

  std::vector<unsigned> handled_;  // on the UI thread, in order
};

TEST_F(IpcOrderTest, TheFullInstallersVerdictIsHandledBeforeTheEndOfTheInstallation) {
  utility::WindowIPC endpoint;
  ASSERT_TRUE(endpoint.create(contract::kIpcClassName, this));
  installProgram(releaseInstaller("zkinst9.0.exe"), installHost() + "/zkinst_9.1.2.exe");
  const struct {
    const char* behaviour;
    unsigned verdict;
  } cases[] = {
      {"instant,fail=5", contract::kMsgInstallError},
      {"instant", contract::kMsgInstallSucceeded},
  };
  BusyCpu busy;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.behaviour);
    EnvironmentScope behaviour("VIREO_STANDIN_INSTALLER", c.behaviour);
    int overtaken = 0;
    for (int run = 0; run < kRuns; ++run) {
      renewModel();
      handled_.clear();
      model_->startInstall();
      ASSERT_TRUE(runLoopUntil([this] {
        return std::find(handled_.begin(), handled_.end(), kFinished) != handled_.end();
      }));
      if (handled_.front() != c.verdict) ++overtaken;
    }
    // Whatever came late is in the loop's queue: this endpoint's next run
    // would see it.
    runLoopUntil([] { return false; }, 100);
    EXPECT_EQ(overtaken, 0) << "of " << kRuns << " runs";
  }
}

}  // namespace
}  // namespace install_tests
