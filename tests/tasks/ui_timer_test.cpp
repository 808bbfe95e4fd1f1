/*
 * Tests UiTimer, a handle that owns one repeating UI-thread timer and its task. The task runs on
 * each tick and is released once, whether the timer is killed, replaced, refused or dropped with
 * its handle. Ticks happen only while runLoopFor is running the UI loop, so every count is read
 * after it returns. The dispatcher's own setTimer and killTimer are checked for their identifiers.
 */
#include "tasks/ui_timer.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tasks/task_probes.h"

namespace {

using vireo::testing::probe;
using vireo::testing::ProbeCounts;
using vireo::testing::runLoopFor;

class UiTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { UiDispatcher::create(); }
  std::shared_ptr<ProbeCounts> counts = std::make_shared<ProbeCounts>();
};

TEST_F(UiTimerTest, RepeatsUntilKilledAndReleasesItsTaskOnce) {
  UiTimer timer;
  std::uint32_t uiThread = platform::currentThreadId();
  bool onUiThread = true;
  ASSERT_TRUE(timer.start(20, probe(counts, [&] { onUiThread &= platform::currentThreadId() == uiThread; })));
  runLoopFor(300);
  timer.kill();
  int runs = counts->runs;
  // 300 ms at 20 ms gives about 15 ticks; the range allows for a slow or late loop.
  EXPECT_GE(runs, 5);
  EXPECT_LE(runs, 16);
  EXPECT_TRUE(onUiThread);
  EXPECT_EQ(counts->releases, 1);
  timer.kill();  // safe to repeat
  // A further 100 ms of loop after the kill adds no run and no second release.
  runLoopFor(100);
  EXPECT_EQ(counts->runs, runs);
  EXPECT_EQ(counts->releases, 1);
}

TEST_F(UiTimerTest, ATaskThatKillsItsOwnTimerRunsOnceAndIsReleasedAfterItsRun) {
  UiTimer timer;
  int releasesSeenInsideRun = -1;
  ASSERT_TRUE(timer.start(10, probe(counts, [&] {
    timer.kill();
    releasesSeenInsideRun = counts->releases;
  })));
  runLoopFor(150);
  EXPECT_EQ(counts->runs, 1);
  // A task that kills its own timer is not released during its own run: releases reads 0 inside it
  // and 1 afterwards.
  EXPECT_EQ(releasesSeenInsideRun, 0);
  EXPECT_EQ(counts->releases, 1);
  EXPECT_FALSE(timer.isActive());
}

TEST_F(UiTimerTest, ATaskMayKillAnotherTimerWhichIsReleasedAtOnce) {
  auto victimCounts = std::make_shared<ProbeCounts>();
  UiTimer victim, killer;
  ASSERT_TRUE(victim.start(1000, probe(victimCounts)));
  int victimReleasesInsideRun = -1;
  ASSERT_TRUE(killer.start(10, probe(counts, [&] {
    victim.kill();
    victimReleasesInsideRun = victimCounts->releases;
    killer.kill();
  })));
  runLoopFor(100);
  // Killing a different timer releases its task at once, while the killer's task is still running.
  EXPECT_EQ(victimReleasesInsideRun, 1);
  EXPECT_EQ(victimCounts->runs, 0);
  EXPECT_EQ(counts->releases, 1);
}

TEST_F(UiTimerTest, StartRules) {
  UiTimer timer;
  auto refused = std::make_shared<ProbeCounts>();
  // An interval of 0 is refused, and the task is released straight away instead of being kept.
  EXPECT_FALSE(timer.start(0, probe(refused)));  // released, not kept
  EXPECT_EQ(refused->releases, 1);
  EXPECT_FALSE(timer.start(10, nullptr));
  EXPECT_FALSE(timer.isActive());

  // Starting again replaces the timer: the first task is released unrun.
  auto first = std::make_shared<ProbeCounts>();
  ASSERT_TRUE(timer.start(1000, probe(first)));
  ASSERT_TRUE(timer.start(10, probe(counts, [&] { timer.kill(); })));
  // The replaced task is released during start, before any tick happens.
  EXPECT_EQ(first->releases, 1);
  runLoopFor(100);
  EXPECT_EQ(first->runs, 0);
  EXPECT_EQ(counts->runs, 1);
  EXPECT_EQ(counts->releases, 1);
}

TEST_F(UiTimerTest, DispatcherTimerIdentifiersCountUpAndUnknownOnesAreRefused) {
  auto a = UiDispatcher::setTimer(1000, probe(counts));
  auto b = UiDispatcher::setTimer(1000, probe(counts));
  EXPECT_GT(a, 0u);
  // Identifiers come from one counter, so two timers set one after the other differ by one.
  EXPECT_EQ(b, a + 1);
  EXPECT_TRUE(UiDispatcher::killTimer(a));
  EXPECT_FALSE(UiDispatcher::killTimer(a));
  EXPECT_TRUE(UiDispatcher::killTimer(b));
  EXPECT_FALSE(UiDispatcher::killTimer(b + 100));
  EXPECT_EQ(counts->releases, 2);
}

TEST_F(UiTimerTest, DestroyingTheHandleKillsTheTimer) {
  {
    UiTimer timer;
    ASSERT_TRUE(timer.start(10, probe(counts)));
  }
  EXPECT_EQ(counts->releases, 1);
  runLoopFor(60);
  EXPECT_EQ(counts->runs, 0);
}

}  // namespace
