#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/log_capture.h"

namespace {

using platform::EventLoop;
using platform::TimerId;
using platform::WindowId;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Received&) const = default;
};

class PlainLoopTest : public ::testing::Test {
 protected:
  std::unique_ptr<EventLoop> loop = platform::makePlainEventLoop();
  std::vector<Received> received;

  WindowId recordingWindow() {
    return loop->createWindow([this](UINT m, WPARAM w, LPARAM l) {
      received.push_back({m, w, l});
      return LRESULT{0};
    });
  }
  // Ends the loop from its own queue after what is queued now.
  void quitAfterQueued(int code = 0) {
    WindowId quitter = loop->createWindow([this, code](UINT, WPARAM, LPARAM) {
      loop->quit(code);
      return LRESULT{0};
    });
    loop->postMessage(quitter, WM_USER, 0, 0);
  }
};

TEST_F(PlainLoopTest, PostedMessagesArriveInOrderAndRunReturnsTheQuitCode) {
  WindowId w = recordingWindow();
  for (UINT i = 0; i < 3; ++i) ASSERT_TRUE(loop->postMessage(w, WM_USER + i, i, -static_cast<LPARAM>(i)));
  quitAfterQueued(7);
  EXPECT_EQ(loop->run(), 7);
  EXPECT_EQ(received, (std::vector<Received>{{WM_USER, 0, 0}, {WM_USER + 1, 1, -1}, {WM_USER + 2, 2, -2}}));
}

TEST_F(PlainLoopTest, QuitLeavesTheRestQueuedForTheNextRun) {
  WindowId w = recordingWindow();
  WindowId quitter = loop->createWindow([this](UINT, WPARAM, LPARAM) {
    loop->quit(0);
    return LRESULT{0};
  });
  loop->postMessage(w, 1, 0, 0);
  loop->postMessage(quitter, 0, 0, 0);
  loop->postMessage(w, 2, 0, 0);
  loop->run();
  EXPECT_EQ(received.size(), 1u);
  quitAfterQueued();
  loop->run();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].message, 2u);
}

TEST_F(PlainLoopTest, QuitBeforeRunAndNestedRunReturnAtOnce) {
  loop->quit(3);
  EXPECT_EQ(loop->run(), 3);
  int nested = 0;
  WindowId w = loop->createWindow([&](UINT, WPARAM, LPARAM) {
    nested = loop->run();
    loop->quit(0);
    return LRESULT{0};
  });
  loop->postMessage(w, 0, 0, 0);
  loop->run();
  EXPECT_EQ(nested, -1);
}

TEST_F(PlainLoopTest, MessagesForADestroyedWindowAreDroppedAndNewPostsRefused) {
  WindowId w = recordingWindow();
  loop->postMessage(w, 1, 0, 0);
  loop->destroyWindow(w);
  EXPECT_FALSE(loop->postMessage(w, 2, 0, 0));
  EXPECT_FALSE(loop->setTimer(w, 1, 10));
  quitAfterQueued();
  loop->run();
  EXPECT_TRUE(received.empty());
  WindowId other = recordingWindow();
  EXPECT_NE(other, w);  // handles are not reused
}

TEST_F(PlainLoopTest, TimersTickWithTheirIdentifierAndCanBeKilled) {
  std::vector<TimerId> ticks;
  WindowId w = 0;
  w = loop->createWindow([&](UINT m, WPARAM id, LPARAM) {
    if (m != WM_TIMER) return LRESULT{0};
    ticks.push_back(id);
    if (ticks.size() == 4) {
      EXPECT_TRUE(loop->killTimer(w, 5));
      EXPECT_TRUE(loop->killTimer(w, 6));
      EXPECT_FALSE(loop->killTimer(w, 6));
      loop->quit(0);
    }
    return LRESULT{0};
  });
  ASSERT_TRUE(loop->setTimer(w, 5, 10));
  ASSERT_TRUE(loop->setTimer(w, 6, 1000000));
  loop->run();
  EXPECT_EQ(ticks, (std::vector<TimerId>{5, 5, 5, 5}));
}

// Setting a timer's identifier again restarts it with the new interval: a
// 10 ms timer set to 300 ms at its first tick lets a 20 ms timer tick many
// times before it ticks again.
TEST_F(PlainLoopTest, ATimerSetAgainRunsAtItsNewInterval) {
  std::vector<TimerId> ticks;
  WindowId w = 0;
  w = loop->createWindow([&](UINT m, WPARAM id, LPARAM) {
    if (m != WM_TIMER) return LRESULT{0};
    ticks.push_back(id);
    if (id == 5 && ticks.size() == 1) {
      EXPECT_TRUE(loop->setTimer(w, 5, 300));
    }
    if (id == 5 && ticks.size() > 1) loop->quit(0);
    return LRESULT{0};
  });
  ASSERT_TRUE(loop->setTimer(w, 5, 10));
  ASSERT_TRUE(loop->setTimer(w, 6, 20));
  loop->run();
  ASSERT_GE(ticks.size(), 2u);
  const auto between = std::count(ticks.begin() + 1, ticks.end() - 1, TimerId{6});
  EXPECT_GE(between, 5) << "the restarted timer ticked again too soon";
}

TEST_F(PlainLoopTest, AWatchedDescriptorCallsBackOnTheLoopThread) {
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::thread::id loopThread;
  platform::WatchId watch = 0;
  watch = loop->watchReadable(fd, [&] {
    std::uint64_t value;
    ASSERT_EQ(read(fd, &value, sizeof value), static_cast<ssize_t>(sizeof value));
    loopThread = std::this_thread::get_id();
    loop->unwatch(watch);
    loop->quit(static_cast<int>(value));
  });
  std::thread writer([fd] {
    std::uint64_t value = 42;
    ssize_t ignored = write(fd, &value, sizeof value);
    (void)ignored;
  });
  EXPECT_EQ(loop->run(), 42);
  writer.join();
  EXPECT_EQ(loopThread, std::this_thread::get_id());
  close(fd);
}

// A descriptor closed while it is watched makes poll report it invalid at
// once, every time: the loop drops the watch and says so instead of calling
// back (or spinning) forever.
TEST_F(PlainLoopTest, ADescriptorClosedWhileWatchedIsDroppedAndReported) {
  vireo::testing::LogCapture log;
  int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(fd, 0);
  int callbacks = 0;
  loop->watchReadable(fd, [&] { ++callbacks; });
  close(fd);
  WindowId w = loop->createWindow([&](UINT m, WPARAM, LPARAM) {
    if (m == WM_TIMER) loop->quit(0);
    return LRESULT{0};
  });
  ASSERT_TRUE(loop->setTimer(w, 1, 100));
  loop->run();
  EXPECT_EQ(callbacks, 0);
  const auto reports = log.messages("platform::PlainEventLoop::waitForWork");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], L"descriptor " + std::to_wstring(fd) +
                            L" was closed while watched; it is no longer watched");
}

// poll failing for good (here: more entries than the process may have
// descriptors) is reported once, and the loop neither spins nor stops.
// Runs a loop whose poll always fails, in a child process whose descriptor
// limit is lowered; exits 0 when the failure was reported once and the loop
// neither spun nor stopped (its timer still ended it).
[[noreturn]] void runLoopWhosePollFails() {
  vireo::testing::LogCapture log;
  auto loop = platform::makePlainEventLoop();
  rlimit few{32, 32};
  setrlimit(RLIMIT_NOFILE, &few);
  // poll counts entries, not distinct descriptors.
  for (int i = 0; i < 64; ++i) loop->watchReadable(0, [] {});
  WindowId w = loop->createWindow([&loop](UINT m, WPARAM, LPARAM) {
    if (m == WM_TIMER) loop->quit(0);
    return LRESULT{0};
  });
  loop->setTimer(w, 1, 300);
  timespec before;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  loop->run();
  timespec after;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  const double cpuMs =
      (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
  const auto reports = log.messages("platform::PlainEventLoop::waitForWork");
  const bool reportedOnce = reports.size() == 1 && reports[0].rfind(L"poll failed", 0) == 0;
  // A spinning loop burns the whole 300 ms.
  std::exit(reportedOnce && cpuMs < 100 ? 0 : 1);
}

TEST(PlainLoopFailures, AFailingPollIsReportedOnceAndDoesNotSpin) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runLoopWhosePollFails(), ::testing::ExitedWithCode(0), "");
}

// The process's loop belongs to the thread that creates it on purpose (the
// UI thread, through UiDispatcher::create), not to whichever thread happened
// to use it first. In a child process, whose loop is new.
[[noreturn]] void useTheProcessLoopFromAWorkerFirst() {
  bool workerIsLoopThread = true;
  std::thread([&] { workerIsLoopThread = platform::uiLoop().isLoopThread(); }).join();
  const bool mainIsLoopThread = platform::createUiLoop().isLoopThread();
  std::exit(!workerIsLoopThread && mainIsLoopThread ? 0 : 1);
}

TEST(ProcessLoop, ItsThreadIsTheOneThatCreatesItOnPurpose) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(useTheProcessLoopFromAWorkerFirst(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
