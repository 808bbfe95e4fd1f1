/*
 * Tests the UI dispatcher. Tasks posted under an owner key run on the UI thread in posting order.
 * Cancelling a key releases its queued and later tasks without running them. Empty, off-thread or
 * default-key cancel requests are refused. Each test makes its own thread the UI thread in SetUp,
 * posts probe tasks that count runs and releases, and drains the queue with runPostedTasks, which
 * queues a quit task behind everything already posted.
 */
#include "tasks/ui_dispatcher.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "tasks/task_owner.h"
#include "tasks/thread_check.h"
#include "platform/clock.h"
#include "tasks/task_probes.h"

namespace {

using vireo::testing::probe;
using vireo::testing::ProbeCounts;
using vireo::testing::runLoopWithLimit;
using vireo::testing::runPostedTasks;

class UiDispatcherTest : public ::testing::Test {
 protected:
  // Runs on the test thread, so that thread is the one that runs every posted task.
  void SetUp() override { UiDispatcher::create(); }
  std::shared_ptr<ProbeCounts> counts = std::make_shared<ProbeCounts>();
};

TEST_F(UiDispatcherTest, TasksOfACancelledOwnerAreReleasedWithoutRunning) {
  OwnerKey a = newOwnerKey();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(UiDispatcher::post(a, probe(counts)));
  UiDispatcher::cancel(a);
  // Posted after the cancellation: released unrun as well.
  EXPECT_TRUE(UiDispatcher::post(a, probe(counts)));
  ASSERT_TRUE(runPostedTasks());
  EXPECT_EQ(counts->runs, 0);
  // Four releases: the three tasks queued before cancel and the one posted after it.
  EXPECT_EQ(counts->releases, 4);
}

TEST_F(UiDispatcherTest, OtherOwnersAndTheDefaultOwnerKeepRunning) {
  OwnerKey cancelled = newOwnerKey();
  OwnerKey other = newOwnerKey();
  auto otherCounts = std::make_shared<ProbeCounts>();
  auto defaultCounts = std::make_shared<ProbeCounts>();
  UiDispatcher::post(cancelled, probe(counts));
  UiDispatcher::post(other, probe(otherCounts));
  UiDispatcher::cancel(cancelled);
  // The default key cannot be cancelled, so both default tasks posted below still run.
  UiDispatcher::cancel(kDefaultOwnerKey);  // refused
  UiDispatcher::postDefault(probe(defaultCounts));
  UiDispatcher::post(kDefaultOwnerKey, probe(defaultCounts));
  ASSERT_TRUE(runPostedTasks());
  EXPECT_EQ(counts->runs, 0);
  EXPECT_EQ(otherCounts->runs, 1);
  EXPECT_EQ(defaultCounts->runs, 2);
  // Each of the four probes is released once, whether it ran or not. The quit task is not a probe
  // and is not counted.
  EXPECT_EQ(counts->releases + otherCounts->releases + defaultCounts->releases, 4);
}

// An object that cancels before it ever posted must still never see a task
// run: a thread it let go may post for it later.
TEST_F(UiDispatcherTest, CancellingAnOwnerThatNeverPostedIsFinal) {
  OwnerKey quiet = newOwnerKey();
  UiDispatcher::cancel(quiet);
  UiDispatcher::post(quiet, probe(counts));
  ASSERT_TRUE(runPostedTasks());
  EXPECT_EQ(counts->runs, 0);
  EXPECT_EQ(counts->releases, 1);
}

TEST_F(UiDispatcherTest, DestroyingATaskOwnerCancelsItsTasks) {
  OwnerKey key;
  {
    TaskOwner owner;
    key = owner.key();
    UiDispatcher::post(key, probe(counts));
  }
  UiDispatcher::post(key, probe(counts));
  ASSERT_TRUE(runPostedTasks());
  EXPECT_EQ(counts->runs, 0);
  EXPECT_EQ(counts->releases, 2);
  // Each TaskOwner gets its own key, and none of them is the default one.
  TaskOwner first, second;
  EXPECT_NE(first.key(), second.key());
  EXPECT_NE(first.key(), kDefaultOwnerKey);
}

TEST_F(UiDispatcherTest, TasksRunOnTheUiThreadInPostingOrderAndMayPostAgain) {
  std::vector<int> order;
  OwnerKey owner = newOwnerKey();
  for (int i = 0; i < 5; ++i) {
    UiDispatcher::post(owner, new FunctionRunable([&order, i, owner] {
      order.push_back(i);
      // The second hop lands after everything already queued.
      if (i == 0) UiDispatcher::post(owner, new FunctionRunable([&order] { order.push_back(100); }));
    }));
  }
  // Task 0 posts the 100 task after the quit task is already queued, so this first drain ends
  // before that task runs.
  ASSERT_TRUE(runPostedTasks());
  // The quit task was queued before the second hop, so that one runs later.
  ASSERT_TRUE(runPostedTasks());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 100}));
}

TEST_F(UiDispatcherTest, TasksFromSeveralThreadsKeepEachThreadsOrder) {
  constexpr int kThreads = 4, kEach = 2000;
  std::map<int, std::vector<int>> seen;  // UI thread only
  std::uint32_t uiThread = platform::currentThreadId();
  std::atomic<int> delivered{0};
  std::atomic<bool> allOnUiThread{true};
  OwnerKey owner = newOwnerKey();
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        UiDispatcher::post(owner, new FunctionRunable([&, t, i] {
          if (platform::currentThreadId() != uiThread) allOnUiThread = false;
          seen[t].push_back(i);
          // The 8000th delivery quits the loop. runLoopWithLimit returns false only if its 20 s
          // guard timer fires first.
          if (++delivered == kThreads * kEach) platform::postQuitMessage(0);
        }));
      }
    });
  }
  // The posters are joined after the loop because they keep posting while it drains. Their tasks
  // interleave, and only the order within each thread is checked.
  bool finished = runLoopWithLimit(20000);
  for (auto& p : posters) p.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(allOnUiThread);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST_F(UiDispatcherTest, AnEmptyTaskIsRefused) {
  EXPECT_FALSE(UiDispatcher::post(newOwnerKey(), nullptr));
  EXPECT_FALSE(UiDispatcher::postDefault(nullptr));
  // A timer identifier of 0 means the timer was refused.
  EXPECT_EQ(UiDispatcher::setTimer(10, nullptr), 0u);
}

// Off the UI thread a timer is a programming error: where the build only
// logs it (Release), the timer is refused and its task released.
TEST_F(UiDispatcherTest, TimersAreRefusedOffTheUiThreadAndTheirTaskReleased) {
  const tasks::ThreadCheckPolicy policy = tasks::threadCheckPolicy();
  // LogOnce keeps the off-thread call from aborting, so the refusal can be seen. The saved policy
  // is restored right after.
  tasks::setThreadCheckPolicy(tasks::ThreadCheckPolicy::LogOnce);
  UiDispatcher::TimerId id = 1;
  std::thread([&] { id = UiDispatcher::setTimer(10, probe(counts)); }).join();
  tasks::setThreadCheckPolicy(policy);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(counts->releases, 1);
  EXPECT_EQ(counts->runs, 0);
}

}  // namespace
