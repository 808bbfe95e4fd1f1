// The window host for real windows: an undecorated GtkWindow per toolkit
// window, painted with Cairo through a GtkDrawingArea, with native edit
// boxes in an overlay layer above it.
//
// - Rounded corners: on a composited screen the window has an alpha
//   channel and everything outside the outline is transparent; otherwise
//   the window gets a shape (XShape) of the outline.
// - Layered windows are translucent only on a composited screen (elsewhere
//   they paint opaque: a translucent window without a compositor is black).
//   WS_EX_TRANSPARENT gives a window an empty input shape: clicks go through.
// - WS_EX_TOOLWINDOW: no taskbar entry; WS_EX_TOPMOST: stays above;
//   WS_EX_NOACTIVATE: never takes the keyboard. An owner makes the window
//   transient for it.
// - The caption drag is the window manager's move (emulated by GDK where
//   there is no window manager). HiDPI: Cairo paints at the device scale.
// UI thread only.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <vector>

#include "ui/toolkit/window_host.h"

namespace DuiLib {

class GtkNativeEdit;

class GtkWindowHost : public IWindowHost {
 public:
  GtkWindowHost() = default;
  ~GtkWindowHost() override;

  bool create(const WindowHostParams& params, IWindowHostEvents* events) override;
  void destroy() override;
  void show(int command) override;
  bool isVisible() const override;
  bool isMinimized() const override;
  void activate() override;
  RECT getRect() const override { return rect_; }
  void setRect(const RECT& rc) override;
  void setMinMaxSize(SIZE minSize, SIZE maxSize) override;
  void setRoundCorner(SIZE roundCorner) override;
  void setLayered(bool layered) override;
  void placeBelow(IWindowHost* other) override;
  RECT getWorkArea() const override;
  void invalidate(const RECT& rc) override;
  void setTitle(const std::wstring& title) override;
  void setIcon(const image::Bitmap& icon) override;
  void setCursor(CursorKind cursor) override;
  void beginCaptionDrag() override;
  void beginResizeDrag(ResizeEdge edge) override;
  bool isComposited() const override { return composited_; }
  std::unique_ptr<INativeEdit> createNativeEdit(INativeEditEvents* events) override;

  GtkWidget* widget() const { return window_; }
  void editGone(GtkNativeEdit* edit);

 private:
  static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean onButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean onMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean onLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean onConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean onDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean onFocus(GtkWidget* widget, GdkEventFocus* event, gpointer self);
  static gboolean onKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean onTooltip(GtkWidget* widget, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip, gpointer self);
  static void onMap(GtkWidget* widget, gpointer self);

  void updateShape();
  // Without a compositor a translucent window keeps only its pixels of
  // alpha 128 or more (what would show strongly anyway).
  cairo_region_t* opaqueRegion(int width, int height);
  // Tells the window about a new position or size; true when the size changed.
  bool reportGeometry(const RECT& rc);

  IWindowHostEvents* events_ = nullptr;
  WindowHostParams params_;
  GtkWidget* window_ = nullptr;
  GtkWidget* area_ = nullptr;
  GtkWidget* layer_ = nullptr;
  RECT rect_{};
  RECT reported_{};
  bool composited_ = false;
  bool translucent_ = false;
  bool contentReady_ = false;  // shown once: the window's controls exist
  CursorKind cursor_ = CursorKind::Arrow;
  std::map<CursorKind, GdkCursor*> cursors_;
  std::vector<GtkNativeEdit*> edits_;
  // The press being handled, for the caption drag.
  guint pressButton_ = 0;
  gdouble pressRootX_ = 0, pressRootY_ = 0;
  guint32 pressTime_ = 0;
};

}  // namespace DuiLib
