/*
 * Hosts a toolkit window in GTK: an undecorated GtkWindow holds a GtkOverlay. Its base is a
 * drawing area painted by the window's events, and over it lies a pass-through GtkFixed for native
 * edits. GTK signals become calls on IWindowHostEvents. destroy clears events_ first and
 * disconnects the handlers, so nothing reaches the window afterwards. rect_ follows the latest
 * requested or configured geometry and reported_ the last one reported, so each move or size is
 * reported once. updateShape picks the outline: none when translucent, the opaque painted pixels
 * when layered, otherwise the rounded corners.
 */
#include "ui/toolkit/gtk_window_host.h"

#include <algorithm>
#include <cmath>

#include "ui/toolkit/render_engine.h"
#include "ui/toolkit/gtk_native_edit.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace DuiLib {
namespace {

// The outline of a rounded window as a region of whole pixels: each row
// spans what the corner ellipses leave of it.
cairo_region_t* roundedRegion(int w, int h, SIZE round) {
  // Example: w=100, h=50, round 10x10 gives rx=ry=5. For row 0, dy is 4.5, so inset =
  // 5-5*sqrt(0.19) ≈ 2.82, rounded to 3: the row spans x 3..96. For row 4, dy is 0.5, the inset
  // rounds to 0, and the row is full.
  cairo_region_t* region = cairo_region_create();
  // The corner size is the ellipse's diameter, so the radii are its halves, capped at half the
  // window.
  const double rx = std::min(round.cx / 2.0, w / 2.0), ry = std::min(round.cy / 2.0, h / 2.0);
  for (int y = 0; y < h; ++y) {
    double inset = 0;
    // Each row is measured at its vertical centre.
    const double cy = y + 0.5;
    double dy = 0;
    if (cy < ry) dy = ry - cy;
    else if (cy > h - ry) dy = cy - (h - ry);
    if (dy > 0 && ry > 0) inset = rx - rx * std::sqrt(std::max(0.0, 1 - (dy * dy) / (ry * ry)));
    const int left = static_cast<int>(std::lround(inset));
    // std::max keeps the row width at 0 or more when the insets meet.
    cairo_rectangle_int_t row{left, y, std::max(0, w - 2 * left), 1};
    cairo_region_union_rectangle(region, &row);
  }
  return region;
}

// The cursor names are CSS cursor names, as gdk_cursor_new_from_name takes them. Any other kind
// gets "default".
const char* cursorName(CursorKind kind) {
  switch (kind) {
    case CursorKind::Hand: return "pointer";
    case CursorKind::IBeam: return "text";
    case CursorKind::SizeWE: return "ew-resize";
    case CursorKind::SizeNS: return "ns-resize";
    case CursorKind::SizeNWSE: return "nwse-resize";
    case CursorKind::SizeNESW: return "nesw-resize";
    default: return "default";
  }
}

}  // namespace

// The window goes first; the cached cursors are then released once each.
GtkWindowHost::~GtkWindowHost() {
  destroy();
  for (auto& [kind, cursor] : cursors_) g_object_unref(cursor);
}

// rect_ and reported_ both start at params.rect, so a first configure with the same geometry
// reports nothing.
bool GtkWindowHost::create(const WindowHostParams& params, IWindowHostEvents* events) {
  params_ = params;
  events_ = events;
  rect_ = reported_ = params.rect;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // GTK nulls window_ if the window is destroyed outside destroy().
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  GtkWindow* window = GTK_WINDOW(window_);
  // Without decorations the toolkit draws its own caption, and beginCaptionDrag and
  // beginResizeDrag hand moves and resizes to the window manager.
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_title(window, utility::ustring::wideToUtf8(params.title).c_str());
  gtk_window_set_role(window, utility::ustring::wideToUtf8(params.className).c_str());
  if (params.exStyle & WS_EX_TOOLWINDOW) {
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
  }
  if (params.exStyle & WS_EX_TOPMOST) gtk_window_set_keep_above(window, TRUE);
  if (params.exStyle & WS_EX_NOACTIVATE) gtk_window_set_accept_focus(window, FALSE);
  // Only a GTK owner that still has a window can be made the parent.
  if (auto* owner = dynamic_cast<GtkWindowHost*>(params.owner); owner && owner->window_) {
    gtk_window_set_transient_for(window, GTK_WINDOW(owner->window_));
  }
  GdkScreen* screen = gtk_widget_get_screen(window_);
  composited_ = gdk_screen_is_composited(screen);
  // Only with a compositor and an RGBA visual is the window translucent. Otherwise updateShape
  // cuts its outline with a shape region.
  if (composited_) {
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(window_, rgba);
      gtk_widget_set_app_paintable(window_, TRUE);
      translucent_ = true;
    }
  }
  // The size is at least 1x1 even for an empty rectangle.
  gtk_window_set_default_size(window, std::max<LONG>(1, rectWidth(rect_)), std::max<LONG>(1, rectHeight(rect_)));
  gtk_window_move(window, rect_.left, rect_.top);
  // This runs after window_ exists, so the hints reach GTK rather than only params_.
  setMinMaxSize(params.minSize, params.maxSize);

  GtkWidget* overlay = gtk_overlay_new();
  area_ = gtk_drawing_area_new();
  // The area can hold focus, so keyboard focus has somewhere to go outside the native edits.
  gtk_widget_set_can_focus(area_, TRUE);
  gtk_widget_add_events(area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                   GDK_LEAVE_NOTIFY_MASK);
  // Without this, GTK never emits query-tooltip for onTooltip.
  gtk_widget_set_has_tooltip(area_, TRUE);
  gtk_container_add(GTK_CONTAINER(overlay), area_);
  layer_ = gtk_fixed_new();
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer_);
  // Pointer input over the layer's empty space goes through to the drawing area beneath it.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer_, TRUE);
  gtk_container_add(GTK_CONTAINER(window_), overlay);

  g_signal_connect(area_, "draw", G_CALLBACK(&GtkWindowHost::onDraw), this);
  g_signal_connect(area_, "button-press-event", G_CALLBACK(&GtkWindowHost::onButton), this);
  g_signal_connect(area_, "button-release-event", G_CALLBACK(&GtkWindowHost::onButton), this);
  g_signal_connect(area_, "motion-notify-event", G_CALLBACK(&GtkWindowHost::onMotion), this);
  g_signal_connect(area_, "leave-notify-event", G_CALLBACK(&GtkWindowHost::onLeave), this);
  g_signal_connect(area_, "query-tooltip", G_CALLBACK(&GtkWindowHost::onTooltip), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkWindowHost::onConfigure), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWindowHost::onDelete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&GtkWindowHost::onFocus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&GtkWindowHost::onFocus), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkWindowHost::onKey), this);
  g_signal_connect(window_, "map", G_CALLBACK(&GtkWindowHost::onMap), this);
  gtk_widget_show(overlay);
  gtk_widget_show(area_);
  gtk_widget_show(layer_);
  // Realizing creates the GdkWindow before updateShape sets its shape.
  gtk_widget_realize(window_);
  updateShape();
  return true;
}

void GtkWindowHost::destroy() {
  events_ = nullptr;
  // Detached edits neither call the window nor call editGone on this host; their owners still
  // destroy them.
  for (GtkNativeEdit* edit : edits_) edit->detach();
  edits_.clear();
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (area_) g_signal_handlers_disconnect_by_data(area_, this);
    gtk_widget_destroy(window_);
  }
  // These are also nulled when GTK has destroyed the window already.
  window_ = area_ = layer_ = nullptr;
}

// This is called from an edit's destructor; the edit is removed by pointer.
void GtkWindowHost::editGone(GtkNativeEdit* edit) { std::erase(edits_, edit); }

// Hiding and minimizing return without showing or activating. Maximize and restore fall through
// and show the window as well.
void GtkWindowHost::show(int command) {
  if (!window_) return;
  GtkWindow* window = GTK_WINDOW(window_);
  switch (command) {
    case SW_HIDE:
      gtk_widget_hide(window_);
      return;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      gtk_window_iconify(window);
      return;
    case SW_SHOWMAXIMIZED:
      gtk_window_maximize(window);
      break;
    case SW_RESTORE:
      gtk_window_deiconify(window);
      gtk_window_unmaximize(window);
      break;
    default:
      break;
  }
  // The window is activated unless the command or WS_EX_NOACTIVATE says no.
  const bool activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && !(params_.exStyle & WS_EX_NOACTIVATE);
  // onMap sets this back to TRUE once the window is mapped.
  gtk_window_set_focus_on_map(window, activate);
  if (!gtk_widget_get_visible(window_)) {
    // The content exists by now: a layered window can be cut to it.
    contentReady_ = true;
    updateShape();
    // Before mapping, GTK's idea of the position is the one to map at.
    gtk_window_move(window, rect_.left, rect_.top);
    gtk_widget_show(window_);
  }
  // this-> is needed because the local bool hides the method's name.
  if (activate) this->activate();
}

void GtkWindowHost::onMap(GtkWidget* widget, gpointer) {
  // A later show activates again unless told otherwise.
  gtk_window_set_focus_on_map(GTK_WINDOW(widget), TRUE);
}

bool GtkWindowHost::isVisible() const { return window_ && gtk_widget_get_visible(window_); }

// The window counts as minimized only while its GdkWindow reports the iconified state.
bool GtkWindowHost::isMinimized() const {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
}

void GtkWindowHost::activate() {
  if (!window_) return;
  // Outside an event the current event time is 0, and GDK_CURRENT_TIME is passed instead.
  guint32 time = gtk_get_current_event_time();
  gtk_window_present_with_time(GTK_WINDOW(window_), time ? time : GDK_CURRENT_TIME);
}

void GtkWindowHost::setRect(const RECT& rc) {
  if (!window_) return;
  // The rectangle as bounded by boundedWindowRect with the min and max sizes is what is stored,
  // moved to and reported.
  const RECT r = boundedWindowRect(rc, params_.minSize, params_.maxSize);
  rect_ = r;
  gtk_window_move(GTK_WINDOW(window_), r.left, r.top);
  gtk_window_resize(GTK_WINDOW(window_), rectWidth(r), rectHeight(r));
  // Windows code reads the new rectangle and gets WM_SIZE / WM_MOVE at once;
  // the window manager's confirmation comes later and repeats nothing.
  if (reportGeometry(r)) updateShape();
}

// Example: reported_ is {0,0,400,300} and rc is {10,0,410,300}. Only onHostMoved(10,0) is called,
// and the result is false. It is true only for a new size.
bool GtkWindowHost::reportGeometry(const RECT& rc) {
  const bool moved = rc.left != reported_.left || rc.top != reported_.top;
  const bool resized = rectWidth(rc) != rectWidth(reported_) || rectHeight(rc) != rectHeight(reported_);
  // reported_ changes before the callbacks, so a call back into setRect compares with the new
  // geometry.
  reported_ = rc;
  if (moved && events_) events_->onHostMoved(rc.left, rc.top);
  if (resized && events_) events_->onHostResized(rectWidth(rc), rectHeight(rc));
  return resized;
}

// The sizes are stored even without a window. The minimum applies when either side is positive,
// each side at least 1: {300,0} gives 300x1. The maximum applies only when both sides are
// positive.
void GtkWindowHost::setMinMaxSize(SIZE minSize, SIZE maxSize) {
  params_.minSize = minSize;
  params_.maxSize = maxSize;
  if (!window_) return;
  GdkGeometry geometry{};
  int hints = 0;
  if (minSize.cx > 0 || minSize.cy > 0) {
    geometry.min_width = std::max<LONG>(1, minSize.cx);
    geometry.min_height = std::max<LONG>(1, minSize.cy);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (maxSize.cx > 0 && maxSize.cy > 0) {
    geometry.max_width = maxSize.cx;
    geometry.max_height = maxSize.cy;
    hints |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// The redraw repaints the corners for a translucent window, whose outline is painted rather than
// shaped.
void GtkWindowHost::setRoundCorner(SIZE roundCorner) {
  params_.roundCorner = roundCorner;
  updateShape();
  if (area_) gtk_widget_queue_draw(area_);
}

void GtkWindowHost::setLayered(bool layered) {
  params_.layered = layered;
  updateShape();
}

// Paints the whole window into an offscreen ARGB32 image, clipped to the rounded outline when
// there is one. Every pixel with alpha of 128 or more becomes part of the region. events_ must be
// set, as updateShape checks.
cairo_region_t* GtkWindowHost::opaqueRegion(int width, int height) {
  cairo_region_t* region = cairo_region_create();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  if (params_.roundCorner.cx > 0 && params_.roundCorner.cy > 0) {
    CRenderEngine::roundedPath(cr, 0, 0, width, height, params_.roundCorner);
    cairo_clip(cr);
  }
  events_->onHostPaint(cr, RECT{0, 0, width, height});
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // A cairo ARGB32 pixel is one native 32-bit word with alpha in the top byte, so >>24 reads
  // alpha.
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // The stride may exceed width*4, so each row starts at y*stride.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < width;) {
      while (x < width && (row[x] >> 24) < 128) ++x;
      const int start = x;
      while (x < width && (row[x] >> 24) >= 128) ++x;
      if (x > start) {
        cairo_rectangle_int_t run{start, y, x - start, 1};
        cairo_region_union_rectangle(region, &run);
      }
    }
  }
  cairo_surface_destroy(surface);
  return region;
}

// WS_EX_TRANSPARENT gives an empty input shape, so clicks pass through to whatever lies below.
// Layered shaping waits for contentReady_, which show sets, and needs events_ to paint. A nullptr
// region removes any shape.
void GtkWindowHost::updateShape() {
  if (!window_) return;
  const int w = rectWidth(rect_), h = rectHeight(rect_);
  if (params_.exStyle & WS_EX_TRANSPARENT) {
    cairo_region_t* none = cairo_region_create();
    gtk_widget_input_shape_combine_region(window_, none);
    cairo_region_destroy(none);
  }
  if (translucent_) return;  // the outline is painted with alpha
  if (params_.layered && contentReady_ && events_ && w > 0 && h > 0) {
    cairo_region_t* region = opaqueRegion(w, h);
    gtk_widget_shape_combine_region(window_, region);
    cairo_region_destroy(region);
    return;
  }
  if (params_.roundCorner.cx > 0 && params_.roundCorner.cy > 0 && w > 0 && h > 0) {
    cairo_region_t* region = roundedRegion(w, h, params_.roundCorner);
    gtk_widget_shape_combine_region(window_, region);
    cairo_region_destroy(region);
  } else {
    gtk_widget_shape_combine_region(window_, nullptr);
  }
}

// Both windows are realized, so that both GdkWindows exist. FALSE puts this window directly below
// the other.
void GtkWindowHost::placeBelow(IWindowHost* other) {
  auto* below = dynamic_cast<GtkWindowHost*>(other);
  if (!window_ || !below || !below->window_) return;
  gtk_widget_realize(window_);
  gtk_widget_realize(below->window_);
  gdk_window_restack(gtk_widget_get_window(window_), gtk_widget_get_window(below->window_), FALSE);
}

// The monitor is the window's own, else the primary one, else the first one. With none at all,
// 1024x768 at the origin is returned.
RECT GtkWindowHost::getWorkArea() const {
  GdkDisplay* display = window_ ? gtk_widget_get_display(window_) : gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (window_ && gtk_widget_get_window(window_)) monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(window_));
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return RECT{0, 0, 1024, 768};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return RECT{area.x, area.y, area.x + area.width, area.y + area.height};
}

void GtkWindowHost::invalidate(const RECT& rc) {
  // Empty rectangles queue no redraw.
  if (area_ && !rectEmpty(rc)) gtk_widget_queue_draw_area(area_, rc.left, rc.top, rectWidth(rc), rectHeight(rc));
}

void GtkWindowHost::setTitle(const std::wstring& title) {
  params_.title = title;
  if (window_) gtk_window_set_title(GTK_WINDOW(window_), utility::ustring::wideToUtf8(title).c_str());
}

// The pixel data must be exactly width*height*4 bytes of RGBA, for example 1024 for 16x16, with a
// nonzero width. The pixbuf keeps its own reference to the bytes, so both local references are
// dropped.
void GtkWindowHost::setIcon(const image::Bitmap& icon) {
  if (!window_ || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.width == 0) return;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

// Nothing is done while the area has no GdkWindow or the kind is unchanged; cursor_ changes only
// when a cursor is applied. Each kind's cursor is made once, cached in cursors_ and released by
// the destructor.
void GtkWindowHost::setCursor(CursorKind cursor) {
  if (!area_ || cursor == cursor_ || !gtk_widget_get_window(area_)) return;
  cursor_ = cursor;
  GdkCursor*& c = cursors_[cursor];
  if (!c) c = gdk_cursor_new_from_name(gtk_widget_get_display(area_), cursorName(cursor));
  gdk_window_set_cursor(gtk_widget_get_window(area_), c);
}

// pressButton_ is nonzero only while onButton is delivering a left press. Drags can therefore
// start only from the Down handler, with that press's root position and time.
void GtkWindowHost::beginCaptionDrag() {
  if (!window_ || !pressButton_) return;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<gint>(pressButton_), static_cast<gint>(pressRootX_),
                             static_cast<gint>(pressRootY_), pressTime_);
}

void GtkWindowHost::beginResizeDrag(ResizeEdge edge) {
  // Edges missing from the table start no drag.
  static const std::map<ResizeEdge, GdkWindowEdge> edges = {
      {ResizeEdge::Left, GDK_WINDOW_EDGE_WEST},          {ResizeEdge::Right, GDK_WINDOW_EDGE_EAST},
      {ResizeEdge::Top, GDK_WINDOW_EDGE_NORTH},          {ResizeEdge::Bottom, GDK_WINDOW_EDGE_SOUTH},
      {ResizeEdge::TopLeft, GDK_WINDOW_EDGE_NORTH_WEST}, {ResizeEdge::TopRight, GDK_WINDOW_EDGE_NORTH_EAST},
      {ResizeEdge::BottomLeft, GDK_WINDOW_EDGE_SOUTH_WEST}, {ResizeEdge::BottomRight, GDK_WINDOW_EDGE_SOUTH_EAST}};
  auto it = edges.find(edge);
  if (!window_ || !pressButton_ || it == edges.end()) return;
  gtk_window_begin_resize_drag(GTK_WINDOW(window_), it->second, static_cast<gint>(pressButton_),
                               static_cast<gint>(pressRootX_), static_cast<gint>(pressRootY_), pressTime_);
}

// The edit is recorded so destroy can detach it; its destructor removes it again through editGone.
std::unique_ptr<INativeEdit> GtkWindowHost::createNativeEdit(INativeEditEvents* events) {
  if (!layer_) return nullptr;
  auto edit = std::make_unique<GtkNativeEdit>(this, layer_, events);
  edits_.push_back(edit.get());
  return edit;
}

// The clip is widened to whole pixels: x from 10.5 to 20.2 gives left 10 and right 21. A
// translucent window is first cleared to full transparency with SOURCE, then painted OVER inside
// the rounded outline, so the corners stay transparent. TRUE ends GTK's drawing of the area.
gboolean GtkWindowHost::onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  if (!host->events_) return TRUE;
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  const RECT dirty{static_cast<LONG>(std::floor(x1)), static_cast<LONG>(std::floor(y1)),
                   static_cast<LONG>(std::ceil(x2)), static_cast<LONG>(std::ceil(y2))};
  cairo_save(cr);
  if (host->translucent_) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (host->params_.roundCorner.cx > 0 && host->params_.roundCorner.cy > 0) {
      CRenderEngine::roundedPath(cr, 0, 0, gtk_widget_get_allocated_width(host->area_), gtk_widget_get_allocated_height(host->area_),
                  host->params_.roundCorner);
      cairo_clip(cr);
    }
  }
  host->events_->onHostPaint(cr, dirty);
  cairo_restore(cr);
  return TRUE;
}

gboolean GtkWindowHost::onButton(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  // Only the left button is handled. Other buttons return FALSE and go on to GTK.
  if (!host->events_ || event->button != 1) return FALSE;
  const POINT pt{static_cast<LONG>(event->x), static_cast<LONG>(event->y)};
  using Mouse = IWindowHostEvents::Mouse;
  // GTK sends an ordinary press before GDK_2BUTTON_PRESS, so a double click arrives as Down, Up,
  // Down, DoubleClick, Up.
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS) {
    host->pressButton_ = event->button;
    host->pressRootX_ = event->x_root;
    host->pressRootY_ = event->y_root;
    host->pressTime_ = event->time;
    host->events_->onHostMouse(event->type == GDK_2BUTTON_PRESS ? Mouse::DoubleClick : Mouse::Down, pt);
    // Clearing the press after the handler limits drags to it. When the handler has detached the
    // host, the field is left alone.
    if (host->events_) host->pressButton_ = 0;
  } else if (event->type == GDK_BUTTON_RELEASE) {
    host->events_->onHostMouse(Mouse::Up, pt);
  }
  return TRUE;
}

gboolean GtkWindowHost::onMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  if (host->events_) {
    host->events_->onHostMouse(IWindowHostEvents::Mouse::Move,
                               POINT{static_cast<LONG>(event->x), static_cast<LONG>(event->y)});
  }
  return TRUE;
}

gboolean GtkWindowHost::onLeave(GtkWidget*, GdkEventCrossing*, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  // Leave carries no position, so the point is zero.
  if (host->events_) host->events_->onHostMouse(IWindowHostEvents::Mouse::Leave, POINT{});
  return FALSE;
}

gboolean GtkWindowHost::onConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  // Event coordinates are used only when the window has no GdkWindow to ask for its root origin.
  int x = event->x, y = event->y;
  // Undecorated, the window's origin is its client area's origin.
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_get_root_origin(gdk, &x, &y);
  RECT rc{x, y, x + event->width, y + event->height};
  host->rect_ = rc;
  // A move (every step of a drag) keeps the shape: only a new size changes it.
  if (host->reportGeometry(rc)) host->updateShape();
  return FALSE;
}

// A close button or the window manager only asks; the window itself decides whether to close.
gboolean GtkWindowHost::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  if (host->events_) host->events_->onHostCloseRequest();
  return TRUE;  // the window decides; GTK destroys nothing
}

gboolean GtkWindowHost::onFocus(GtkWidget*, GdkEventFocus* event, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  // focus-in and focus-out share this handler, and event->in tells them apart.
  if (host->events_) host->events_->onHostFocus(event->in != 0);
  return FALSE;
}

gboolean GtkWindowHost::onKey(GtkWidget* widget, GdkEventKey* event, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  // Keys for an edit box stay with it.
  if (!host->events_ || GTK_IS_ENTRY(gtk_window_get_focus(GTK_WINDOW(widget)))) return FALSE;
  // The keypad's Enter is Enter (it has no character of its own).
  const guint keyval = event->keyval == GDK_KEY_KP_Enter ? GDK_KEY_Return : event->keyval;
  // A key with a character sends its Unicode code point, so 'a' sends 0x61. Keys without one, such
  // as the arrows, send their GDK keyval.
  host->events_->onHostKey(gdk_keyval_to_unicode(keyval) ? gdk_keyval_to_unicode(keyval) : keyval);
  // FALSE lets GTK still handle the key for the focused widget.
  return FALSE;
}

// The window returns the text and the area it covers. Empty text shows no tooltip. The tip area
// makes GTK ask again once the pointer leaves that area.
gboolean GtkWindowHost::onTooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  if (!host->events_) return FALSE;
  RECT area{};
  std::wstring text = host->events_->onHostTooltip(POINT{x, y}, area);
  if (text.empty()) return FALSE;
  gtk_tooltip_set_text(tooltip, utility::ustring::wideToUtf8(text).c_str());
  GdkRectangle tip{area.left, area.top, rectWidth(area), rectHeight(area)};
  gtk_tooltip_set_tip_area(tooltip, &tip);
  return TRUE;
}

}  // namespace DuiLib
