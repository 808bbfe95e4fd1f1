// The UI thread's members check where they run: off the UI thread, Debug and
// sanitizer builds abort naming the member, Release logs once per place.
#include "tasks/thread_check.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.h"
#include "tasks/ui_dispatcher.h"

namespace {

// onClick checks its thread before doing anything, so the log line and the abort message name it
// Window::onClick.
struct Window {
  int calls = 0;
  void onClick() {
    UI_THREAD_CHECK();
    ++calls;
  }
};

class ThreadCheckTest : public ::testing::Test {
 protected:
  // create makes the test thread the UI thread. The policy is saved because the tests change it,
  // and TearDown restores it for later tests.
  void SetUp() override {
    UiDispatcher::create();
    policy_ = tasks::threadCheckPolicy();
  }
  void TearDown() override { tasks::setThreadCheckPolicy(policy_); }

  tasks::ThreadCheckPolicy policy_{};
};

TEST_F(ThreadCheckTest, TheBuildChoosesThePolicy) {
#ifdef VIREO_THREAD_CHECKS_ABORT
  EXPECT_EQ(tasks::threadCheckPolicy(), tasks::ThreadCheckPolicy::Abort);
#else
  EXPECT_EQ(tasks::threadCheckPolicy(), tasks::ThreadCheckPolicy::LogOnce);
#endif
}

TEST_F(ThreadCheckTest, OnTheUiThreadNothingHappens) {
  vireo::testing::LogCapture log;
  tasks::setThreadCheckPolicy(tasks::ThreadCheckPolicy::Abort);
  Window window;
  window.onClick();
  EXPECT_EQ(window.calls, 1);
  EXPECT_TRUE(log.lines().empty());
}

// Two calls from the same place give one log line, and both calls still run.
TEST_F(ThreadCheckTest, OffTheUiThreadReleaseLogsOncePerPlaceAndGoesOn) {
  vireo::testing::LogCapture log;
  tasks::setThreadCheckPolicy(tasks::ThreadCheckPolicy::LogOnce);
  Window window;
  std::thread([&] {
    window.onClick();
    window.onClick();
  }).join();
  EXPECT_EQ(window.calls, 2);
  EXPECT_EQ(log.messages("Window::onClick"), std::vector<std::wstring>{L"called off the UI thread"});
}

TEST_F(ThreadCheckTest, OffTheUiThreadDebugAbortsNamingTheMember) {
  // The threadsafe style re-runs the test in a child process, so the abort raised on the worker
  // thread ends only that child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tasks::setThreadCheckPolicy(tasks::ThreadCheckPolicy::Abort);
  Window window;
  EXPECT_DEATH(std::thread([&] { window.onClick(); }).join(),
               "Window::onClick: called off the UI thread");
}

// The first scope sleeps 50 ms past the noticeable-block threshold and the second does not sleep
// at all, so only the long wait produces a line, and that line carries its label.
TEST_F(ThreadCheckTest, ABlockingCallThatHoldsTheUiThreadIsLogged) {
  vireo::testing::LogCapture log;
  {
    BLOCKING_CALL_ON_UI_THREAD("a long wait");
    std::this_thread::sleep_for(std::chrono::milliseconds(
        tasks::BlockingCallOnUiThread::kNoticeableBlockMs + 50));
  }
  {
    BLOCKING_CALL_ON_UI_THREAD("a short wait");
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message.rfind(L"the UI thread was blocked ", 0), 0u);
  EXPECT_NE(lines[0].message.find(L"a long wait"), std::wstring::npos);
}

}  // namespace
