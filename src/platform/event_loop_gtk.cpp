/*
 * Runs the event-loop interface on GLib's default main context. Posted messages wait in the base
 * class's queue, and deliverPosted drains them when the eventfd source fires. Timers are timeout
 * sources keyed by (window, id), and watches are unix-fd sources. The maps of timers and watches,
 * the quit flag and code, and the running GMainLoop share mutex_. Each source gets a small heap
 * record (Tick or WatchData) that its destroy-notify frees. quit() may come from any thread; run()
 * resets the quit state on the way out, so a later run() starts fresh.
 */
#include "platform/event_loop_gtk.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/event_loop_signals.h"
#include "platform/queued_event_loop.h"

namespace platform {
namespace {

// setTimer raises any shorter interval to this (0 or 5 becomes 10); unlike the plain loop, there
// is no upper clamp.
constexpr UINT kTimerMinimumMs = 10;  // USER_TIMER_MINIMUM

class GtkEventLoop final : public QueuedEventLoop {
 public:
  // loopThread_ starts as the constructing thread; run() later replaces it with the thread that
  // runs. A negative signal descriptor means signals are simply not watched.
  explicit GtkEventLoop(bool handleTerminationSignals) : loopThread_(currentThreadId()) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wakeSource_ = g_unix_fd_add(wakeFd_, G_IO_IN, &GtkEventLoop::onWake, this);
    if (handleTerminationSignals) {
      int fd = detail::terminationSignalFd();
      if (fd >= 0) signalSource_ = g_unix_fd_add(fd, G_IO_IN, &GtkEventLoop::onSignal, this);
    }
  }
  // destroySource detaches each source and drops the map's reference; GLib's destroy-notify then
  // frees its Tick or WatchData.
  ~GtkEventLoop() override {
    if (wakeSource_) g_source_remove(wakeSource_);
    if (signalSource_) g_source_remove(signalSource_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, timer] : timers_) destroySource(timer.source);
    for (auto& [id, watch] : watches_) destroySource(watch.source);
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  void destroyWindow(WindowId window) override {
    std::lock_guard<std::mutex> lock(mutex_);
    removeWindowLocked(window);
    // Destroying the sources stops this window's timers; messages still queued for it are dropped
    // by removeWindowLocked.
    for (auto it = timers_.begin(); it != timers_.end();) {
      if (it->first.first == window) {
        destroySource(it->second.source);
        it = timers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool setTimer(WindowId window, TimerId id, UINT intervalMs) override {
    intervalMs = std::max(intervalMs, kTimerMinimumMs);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasWindowLocked(window)) return false;
    auto key = std::make_pair(window, id);
    // Replacing a timer creates a new source with a new serial, so a tick of the old source that
    // is still dispatching fails the serial check in onTimer.
    if (auto it = timers_.find(key); it != timers_.end()) destroySource(it->second.source);
    auto* tick = new Tick{this, window, id, ++lastTimerSerial_};
    GSource* source = g_timeout_source_new(intervalMs);
    g_source_set_callback(source, &GtkEventLoop::onTimer, tick, [](gpointer p) { delete static_cast<Tick*>(p); });
    // A null context is GLib's default one, which GTK's windows use; the reference from
    // g_timeout_source_new is the one destroySource drops later.
    g_source_attach(source, nullptr);
    timers_[key] = Timer{source, tick->serial};
    return true;
  }

  bool killTimer(WindowId window, TimerId id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = timers_.find(std::make_pair(window, id));
    if (it == timers_.end()) return false;
    destroySource(it->second.source);
    timers_.erase(it);
    return true;
  }

  WatchId watchReadable(int fd, std::function<void()> onReadable) override {
    std::lock_guard<std::mutex> lock(mutex_);
    WatchId id = ++lastWatch_;
    auto* data = new WatchData{this, id};
    // HUP and ERR are included so that a closed peer still calls back, as the interface promises.
    GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
    // A unix-fd source calls a GUnixFDSourceFunc through the GSourceFunc slot.
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&GtkEventLoop::onWatch)),
                          data, [](gpointer p) { delete static_cast<WatchData*>(p); });
    g_source_attach(source, nullptr);
    // Held by shared_ptr so fireWatch can call it unlocked; a callback that unwatches itself
    // erases the entry without freeing the function that is running.
    watches_[id] = Watch{source, std::make_shared<std::function<void()>>(std::move(onReadable))};
    return id;
  }

  void unwatch(WatchId watch) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = watches_.find(watch);
    if (it == watches_.end()) return;
    destroySource(it->second.source);
    watches_.erase(it);
  }

  void quit(int code) override {
    GMainLoop* loop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quitRequested_ = true;
      quitCode_ = code;
      // Taking a reference under the lock keeps the GMainLoop alive even if run() unrefs it right
      // after the unlock; before run() there is no loop, so only the flag is kept.
      loop = loop_;
      if (loop) g_main_loop_ref(loop);
    }
    if (loop) {
      g_main_loop_quit(loop);
      g_main_loop_unref(loop);
    }
  }

  int run() override {
    // A nested or concurrent call returns -1.
    if (running_.exchange(true)) return -1;
    loopThread_.store(currentThreadId());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loop_ = loop;
    }
    // A quit or signal already pending makes run() return its code without entering the GLib loop.
    if (!quitPending()) {
      // Messages posted before run() are waiting: make sure a wake-up is due.
      wake();
      g_main_loop_run(loop);
    }
    int code;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      loop_ = nullptr;
      code = quitCode_;
      // Cleared so that the next run() does not end at once.
      quitRequested_ = false;
      quitCode_ = 0;
    }
    g_main_loop_unref(loop);
    running_.store(false);
    return code;
  }

  bool isLoopThread() const override { return loopThread_.load() == currentThreadId(); }

 private:
  struct Tick {
    GtkEventLoop* loop;
    WindowId window;
    TimerId id;
    std::uint64_t serial;
  };
  struct Timer {
    GSource* source;
    std::uint64_t serial;
  };
  struct WatchData {
    GtkEventLoop* loop;
    WatchId id;
  };
  struct Watch {
    GSource* source;
    std::shared_ptr<std::function<void()>> callback;
  };

  static void destroySource(GSource* source) {
    g_source_destroy(source);
    g_source_unref(source);
  }

  void wake() override {
    std::uint64_t one = 1;
    // The eventfd adds to its counter, so many posts coalesce into one readable event; when the
    // counter is full, the descriptor is readable anyway.
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
  }

  // A quit asked for by quit() or a termination signal; ends the GLib loop.
  bool quitPending() override {
    // quit(0) both sets the flag and stops the GLib loop if one runs.
    if (signalSource_ && detail::takeTerminationRequest()) quit(0);
    std::lock_guard<std::mutex> lock(mutex_);
    return quitRequested_;
  }

  static gboolean onWake(gint fd, GIOCondition, gpointer self) {
    std::uint64_t count;
    // Reading resets the counter to zero, so the source stays quiet until the next write.
    ssize_t ignored = read(fd, &count, sizeof count);
    (void)ignored;
    static_cast<GtkEventLoop*>(self)->deliverPosted();
    return G_SOURCE_CONTINUE;
  }

  static gboolean onTimer(gpointer data) {
    auto* tick = static_cast<Tick*>(data);
    GtkEventLoop* self = tick->loop;
    // Once quit is pending, ticks deliver nothing but the source stays attached.
    if (self->quitPending()) return G_SOURCE_CONTINUE;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      auto it = self->timers_.find(std::make_pair(tick->window, tick->id));
      // The entry is gone or belongs to a newer source, so this source detaches itself.
      if (it == self->timers_.end() || it->second.serial != tick->serial) return G_SOURCE_REMOVE;
    }
    // Copied: the procedure may kill or set this timer, which frees `tick`.
    const WindowId window = tick->window;
    const TimerId id = tick->id;
    self->deliver(window, WM_TIMER, id, 0);
    return G_SOURCE_CONTINUE;
  }

  static gboolean onWatch(gint, GIOCondition, gpointer data) {
    auto* w = static_cast<WatchData*>(data);
    return w->loop->fireWatch(w->id);
  }

  gboolean fireWatch(WatchId id) {
    if (quitPending()) return G_SOURCE_CONTINUE;
    std::shared_ptr<std::function<void()>> callback;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = watches_.find(id);
      // Watch removed: the source detaches itself.
      if (it == watches_.end()) return G_SOURCE_REMOVE;
      callback = it->second.callback;
    }
    (*callback)();
    return G_SOURCE_CONTINUE;
  }

  static gboolean onSignal(gint, GIOCondition, gpointer self) {
    // Draining keeps the descriptor from firing again; quitPending then turns the request into
    // quit(0).
    detail::drainTerminationSignalFd();
    static_cast<GtkEventLoop*>(self)->quitPending();
    return G_SOURCE_CONTINUE;
  }

  std::map<std::pair<WindowId, TimerId>, Timer> timers_;
  std::uint64_t lastTimerSerial_ = 0;
  std::map<WatchId, Watch> watches_;
  WatchId lastWatch_ = 0;
  bool quitRequested_ = false;
  int quitCode_ = 0;
  GMainLoop* loop_ = nullptr;

  int wakeFd_ = -1;
  guint wakeSource_ = 0;
  guint signalSource_ = 0;
  std::atomic<bool> running_{false};
  // Atomic, since isLoopThread is asked from any thread.
  std::atomic<std::uint32_t> loopThread_;
};

}  // namespace

bool initGtkDisplay(std::string& problem) {
  // Set before gtk_init_check so GDK reads it at initialisation.
  g_setenv("GDK_GL", "disable", TRUE);
  if (gtk_init_check(nullptr, nullptr)) return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  problem = std::string("cannot open a display (DISPLAY=\"") + (display ? display : "") + "\", WAYLAND_DISPLAY=\"" +
            (wayland ? wayland : "") + "\"): the installer needs a graphical desktop";
  return false;
}

std::unique_ptr<EventLoop> makeGtkEventLoop(bool handleTerminationSignals) {
  return std::make_unique<GtkEventLoop>(handleTerminationSignals);
}

}  // namespace platform
