// The GTK loop keeps the event-loop contract: each poster's order, timers,
// descriptor watches, quit with messages left queued, and SIGTERM ending
// the loop as quit does. It runs on GLib's default context and needs no
// display.
#include "platform/event_loop_gtk.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <thread>
#include <vector>

namespace {

using platform::EventLoop;
using platform::WindowId;

// One loop object for the whole program: all of them share GLib's default
// context, as the process's UI loop does.
EventLoop& loop() {
  // Built on the first call and kept until the program ends, so every test below runs on this one
  // instance; each test destroys the windows and watches it made so that later runs do not
  // dispatch to their handlers.
  static std::unique_ptr<EventLoop> l = platform::makeGtkEventLoop(true);
  return *l;
}

// Ends the next run with `code` by posting a message to a window whose handler calls quit; because
// it is posted after anything this thread already queued, that earlier work is dispatched before
// run() returns.
void quitSoon(int code) {
  WindowId q = loop().createWindow([code](UINT, WPARAM, LPARAM) {
    loop().quit(code);
    return LRESULT{0};
  });
  loop().postMessage(q, WM_USER, 0, 0);
}

// Four threads each post 2000 numbered messages while the loop is not running; only each thread's
// own sequence must stay in order, and messages from different threads may interleave freely.
TEST(GtkEventLoop, EachPostingThreadKeepsItsOrder) {
  std::map<WPARAM, std::vector<LPARAM>> seen;
  WindowId w = loop().createWindow([&](UINT m, WPARAM thread, LPARAM n) {
    if (m == WM_USER + 1) seen[thread].push_back(n);
    return LRESULT{0};
  });
  // The 99 tag keeps this early post apart from the threads' tags 0 to 3, so seen[99] counts only
  // this message.
  ASSERT_TRUE(loop().postMessage(w, WM_USER + 1, 99, 0)) << "posting before the loop runs";
  std::vector<std::thread> posters;
  for (WPARAM t = 0; t < 4; ++t) {
    posters.emplace_back([w, t] {
      for (LPARAM n = 0; n < 2000; ++n) loop().postMessage(w, WM_USER + 1, t, n);
    });
  }
  // Every post is queued before run() starts, so one run dispatches the 8001 messages and then
  // quitSoon's message.
  for (auto& p : posters) p.join();
  quitSoon(5);
  EXPECT_EQ(loop().run(), 5);
  ASSERT_EQ(seen[99].size(), 1u);
  for (WPARAM t = 0; t < 4; ++t) {
    ASSERT_EQ(seen[t].size(), 2000u);
    for (LPARAM n = 0; n < 2000; ++n) ASSERT_EQ(seen[t][n], n);
  }
  loop().destroyWindow(w);
  // Once the window is destroyed, postMessage to its id must return false instead of queuing.
  EXPECT_FALSE(loop().postMessage(w, WM_USER, 0, 0));
}

// Timer 800 ticks every 10 ms; on the third tick the handler kills it, makes the eventfd readable
// and starts timer 801 at 30 ms, whose tick quits, so the watch must fire exactly once and 800
// never ticks a fourth time.
TEST(GtkEventLoop, TimersRepeatUntilKilledAndWatchesFire) {
  int ticks = 0;
  int readable = 0;
  // Non-blocking, so the read in the watch callback cannot stall the loop.
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Declared before the handler and captured by reference, so the handler can name the id that
  // createWindow returns afterwards.
  WindowId w = 0;
  platform::WatchId watch = loop().watchReadable(fd, [&] {
    std::uint64_t v;
    // Reading resets the eventfd counter to zero; without it the descriptor would stay readable
    // and the watch would keep firing.
    ssize_t ignored = read(fd, &v, sizeof v);
    (void)ignored;
    ++readable;
  });
  w = loop().createWindow([&](UINT m, WPARAM id, LPARAM) {
    if (m == WM_TIMER && id == 800 && ++ticks == 3) {
      loop().killTimer(w, 800);
      std::uint64_t one = 1;
      ssize_t ignored = write(fd, &one, sizeof one);
      (void)ignored;
      loop().setTimer(w, 801, 30);
    }
    if (m == WM_TIMER && id == 801) loop().quit(0);
    return LRESULT{0};
  });
  ASSERT_TRUE(loop().setTimer(w, 800, 10));
  EXPECT_EQ(loop().run(), 0);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(readable, 1);
  // The timer was already killed inside the handler, so a second kill reports false.
  EXPECT_FALSE(loop().killTimer(w, 800));
  loop().unwatch(watch);
  loop().destroyWindow(w);
  close(fd);
}

// The handler quits with 7 on message 1, so messages 2 and 3 must stay queued and be dispatched by
// the second run, ahead of quitSoon's later message.
TEST(GtkEventLoop, QuitLeavesTheRestQueuedForTheNextRun) {
  std::vector<int> got;
  WindowId w = loop().createWindow([&](UINT m, WPARAM n, LPARAM) {
    got.push_back(static_cast<int>(n));
    if (n == 1) loop().quit(7);
    return LRESULT{0};
  });
  for (WPARAM n = 1; n <= 3; ++n) loop().postMessage(w, WM_USER, n, 0);
  EXPECT_EQ(loop().run(), 7);
  EXPECT_EQ(got, std::vector<int>{1});
  quitSoon(0);
  EXPECT_EQ(loop().run(), 0);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));
  loop().destroyWindow(w);
}

// Raising SIGTERM inside a handler must make run() return 0, just as quit(0) would.
TEST(GtkEventLoop, TerminationSignalEndsTheLoopAsQuitDoes) {
  WindowId w = loop().createWindow([](UINT, WPARAM, LPARAM) {
    raise(SIGTERM);
    return LRESULT{0};
  });
  loop().postMessage(w, WM_USER, 0, 0);
  EXPECT_EQ(loop().run(), 0);
  loop().destroyWindow(w);
}

}  // namespace
