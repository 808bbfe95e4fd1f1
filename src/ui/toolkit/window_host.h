// The toolkit's only view of the display: one IWindowHost per toolkit
// window. The GTK host (gtk_window_host.h) shows a real window; the
// offscreen host (offscreen_window_host.h) renders into memory and takes
// injected input, for tests and headless runs. Hosts call back into the
// window through IWindowHostEvents, always on the UI thread.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/image/png_codec.h"
#include "ui/toolkit/ui_types.h"

namespace DuiLib {

class IWindowHost;

// What a host tells its window.
class IWindowHostEvents {
 public:
  virtual ~IWindowHostEvents() = default;
  // Paint the window's client area (window pixels; the context may carry
  // a device scale) within `dirty`.
  virtual void onHostPaint(cairo_t* cr, const RECT& dirty) = 0;
  enum class Mouse { Move, Leave, Down, Up, DoubleClick };
  // Left button only for Down/Up/DoubleClick; other buttons are not passed on.
  virtual void onHostMouse(Mouse action, POINT pt) = 0;
  // A key pressed while no native edit box has the keyboard (virtual key).
  virtual void onHostKey(UINT virtualKey) = 0;
  virtual void onHostResized(int width, int height) = 0;
  virtual void onHostMoved(int x, int y) = 0;
  virtual void onHostFocus(bool gained) = 0;
  // The user asked to close the window (window manager close, Alt+F4).
  virtual void onHostCloseRequest() = 0;
  // The tooltip at a point and the rectangle it belongs to; empty: none.
  virtual std::wstring onHostTooltip(POINT pt, RECT& area) = 0;
};

// A native one-line text box laid over an edit control (the GTK host uses
// a GtkEntry, so input methods, selection and the clipboard work).
class INativeEditEvents {
 public:
  virtual ~INativeEditEvents() = default;
  virtual void onNativeTextChanged(const std::wstring& text) = 0;
  virtual void onNativeFocus(bool gained) = 0;
};

struct NativeEditStyle {
  int fontSize = 12;
  std::string fontFamilies;  // a Pango family list
  UiColor textColor = 0xFF000000;
  UiColor backgroundColor = 0;  // 0: transparent
  bool password = false;
  bool readOnly = false;
  int maxChars = 0;  // 0: no limit
};

class INativeEdit {
 public:
  virtual ~INativeEdit() = default;
  virtual void setRect(const RECT& rc) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void setEnabled(bool enabled) = 0;
  virtual void setStyle(const NativeEditStyle& style) = 0;
  virtual void setText(const std::wstring& text) = 0;
  virtual std::wstring getText() const = 0;
  virtual void focus() = 0;
  // Gives the keyboard back to the window (the control lost the focus).
  virtual void blur() = 0;
  // True when the box paints its own text (the control then does not).
  virtual bool paintsText() const = 0;
};

struct WindowHostParams {
  std::wstring className;
  std::wstring title;
  UINT style = 0;
  UINT exStyle = 0;
  IWindowHost* owner = nullptr;  // the parent window's host, or null
  RECT rect{};                   // screen rectangle of the client area
  SIZE minSize{};
  SIZE maxSize{};
  SIZE roundCorner{};
  bool layered = false;  // translucent: only honoured on a composited screen
};

class IWindowHost {
 public:
  virtual ~IWindowHost() = default;

  virtual bool create(const WindowHostParams& params, IWindowHostEvents* events) = 0;
  // Destroys the native window; no event arrives afterwards.
  virtual void destroy() = 0;

  // SW_HIDE, SW_SHOW (activates), SW_SHOWNOACTIVATE / SW_SHOWNA, SW_MINIMIZE,
  // SW_SHOWMAXIMIZED, SW_RESTORE.
  virtual void show(int command) = 0;
  virtual bool isVisible() const = 0;
  // Shown as an icon only (minimised).
  virtual bool isMinimized() const = 0;
  virtual void activate() = 0;

  // Screen rectangle of the window (undecorated: the client area).
  virtual RECT getRect() const = 0;
  virtual void setRect(const RECT& rc) = 0;
  virtual void setMinMaxSize(SIZE minSize, SIZE maxSize) = 0;
  virtual void setRoundCorner(SIZE roundCorner) = 0;
  // A translucent window (the layout's "layered"): drawn with alpha on a
  // composited screen; elsewhere cut to the pixels that are mostly opaque.
  virtual void setLayered(bool layered) = 0;
  // Puts this window directly below `other` in the stacking order.
  virtual void placeBelow(IWindowHost* other) = 0;
  // The work area of the screen the window is on (for centring).
  virtual RECT getWorkArea() const = 0;

  virtual void invalidate(const RECT& rc) = 0;
  virtual void setTitle(const std::wstring& title) = 0;
  virtual void setIcon(const image::Bitmap& icon) = 0;
  virtual void setCursor(CursorKind cursor) = 0;
  // Starts moving the window with the mouse, from the press being handled.
  virtual void beginCaptionDrag() = 0;
  // Starts resizing the window from one of its edges or corners.
  virtual void beginResizeDrag(ResizeEdge edge) = 0;
  virtual bool isComposited() const = 0;

  virtual std::unique_ptr<INativeEdit> createNativeEdit(INativeEditEvents* events) = 0;
};

// The rectangle at the same top-left corner with its size at least 1 x 1
// and within `minSize` and `maxSize` (a side of 0: no bound on it).
RECT boundedWindowRect(const RECT& rc, SIZE minSize, SIZE maxSize);

// Makes the host of every window created from now on. The default makes
// offscreen hosts; the GTK start-up installs its own.
using WindowHostFactory = std::function<std::unique_ptr<IWindowHost>()>;
void setWindowHostFactory(WindowHostFactory factory);
std::unique_ptr<IWindowHost> createWindowHost();

}  // namespace DuiLib
