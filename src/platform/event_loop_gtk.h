// The UI loop for real windows: the event-loop interface of event_loop.h on
// GLib's default main context, which GTK's windows use. Posted messages go
// through one mutex-guarded queue with one eventfd wake-up per batch (GLib's
// idle and invoke sources are each FIFO but not together, and invoke runs
// a callback on the posting thread before the loop runs), so each posting
// thread's order is kept. Timers are GLib timeout sources, descriptor
// watches GLib unix-fd sources; SIGTERM and SIGINT end run() as quit(0).
#pragma once

#include <memory>
#include <string>

#include "platform/event_loop.h"

namespace platform {

// Opens the display for GTK: GDK_GL=disable (software GL probing costs
// ~100 ms at start and the toolkit paints with Cairo), then gtk_init_check.
// False when no display can be opened; `problem` then says so, naming the
// DISPLAY and WAYLAND_DISPLAY the process has. Main thread, once.
bool initGtkDisplay(std::string& problem);

// A GTK loop; the process installs it with installUiLoop before first use.
// `handleTerminationSignals` as for the plain loop.
std::unique_ptr<EventLoop> makeGtkEventLoop(bool handleTerminationSignals = true);

}  // namespace platform
