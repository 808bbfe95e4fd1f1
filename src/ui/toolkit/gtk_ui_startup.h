// Makes the process able to show real windows: opens the display
// (platform::initGtkDisplay), installs the GTK loop as the process's UI loop,
// and the GTK host and GTK's folder chooser for every toolkit window and
// chooser created afterwards. Main thread, once, before anything uses the UI
// loop.
#pragma once

namespace DuiLib {

// False when no display can be opened (the reason is written to standard
// error and the log, naming DISPLAY and WAYLAND_DISPLAY; the caller ends with
// a non-zero code) or when a UI loop is in use already (logged).
bool startGtkUi();

}  // namespace DuiLib
