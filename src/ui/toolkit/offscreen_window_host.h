// A window host without a display: the window lives in memory, renders to a
// bitmap or PNG on request, and takes mouse, keyboard and window-manager
// input injected by tests. Native edit boxes are simulated: a press inside
// one focuses it (as a real entry takes the click), typed text goes to the
// focused one. Hosts are stacked bottom to top in creation order; showing
// raises a window, placeBelow moves one. The screen is 1920 x 1080 unless
// setScreenSize says otherwise; the screen has no compositor unless
// setComposited says otherwise. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/window_host.h"

namespace DuiLib {

class OffscreenNativeEdit;

class OffscreenWindowHost : public IWindowHost {
 public:
  OffscreenWindowHost();
  ~OffscreenWindowHost() override;

  // ---- IWindowHost ----
  bool create(const WindowHostParams& params, IWindowHostEvents* events) override;
  void destroy() override;
  void show(int command) override;
  bool isVisible() const override { return visible_; }
  bool isMinimized() const override { return minimized_; }
  void activate() override;
  RECT getRect() const override { return rect_; }
  void setRect(const RECT& rc) override;
  void setMinMaxSize(SIZE minSize, SIZE maxSize) override;
  void setRoundCorner(SIZE roundCorner) override { params_.roundCorner = roundCorner; }
  void setLayered(bool layered) override { params_.layered = layered; }
  void placeBelow(IWindowHost* other) override;
  RECT getWorkArea() const override;
  void invalidate(const RECT& rc) override { ++invalidations_; }
  void setTitle(const std::wstring& title) override { params_.title = title; }
  void setIcon(const image::Bitmap& icon) override { icon_ = icon; }
  void setCursor(CursorKind cursor) override { cursor_ = cursor; }
  void beginCaptionDrag() override { ++captionDrags_; }
  void beginResizeDrag(ResizeEdge edge) override { lastResize_ = edge; }
  bool isComposited() const override;
  std::unique_ptr<INativeEdit> createNativeEdit(INativeEditEvents* events) override;

  // ---- what tests look at ----
  // Every host that exists, bottom of the stacking order first.
  static const std::vector<OffscreenWindowHost*>& stack();
  // The topmost visible host whose class name is `className`, or null.
  static OffscreenWindowHost* find(const std::wstring& className);
  static void setScreenSize(SIZE size);
  // Whether the screen has a compositor (translucent windows show as such).
  static void setComposited(bool composited);

  const WindowHostParams& params() const { return params_; }
  const std::wstring& title() const { return params_.title; }
  const image::Bitmap& icon() const { return icon_; }
  CursorKind cursor() const { return cursor_; }
  int captionDrags() const { return captionDrags_; }
  ResizeEdge lastResizeDrag() const { return lastResize_; }
  bool isMaximized() const { return maximized_; }
  bool isActive() const { return active_; }
  int invalidations() const { return invalidations_; }

  // Paints the window at `scale` device pixels per window pixel; outside
  // the round corners the picture is transparent, as the window shape is.
  image::Bitmap render(double scale = 1.0);
  bool renderToPng(const std::string& path, double scale = 1.0);

  // ---- injected input (window coordinates) ----
  void mouseMove(int x, int y);
  void mouseDown(int x, int y);
  void mouseUp(int x, int y);
  void click(int x, int y);
  void doubleClick(int x, int y);
  void mouseLeave();
  // Types into the focused native edit box; without one each character
  // becomes a key press of the window.
  void typeText(const std::wstring& text);
  void pressKey(UINT virtualKey);
  // The window gains or loses the keyboard (another window activated);
  // losing it takes the focus from the edit box as well.
  void setWindowFocus(bool focused);
  // The window manager's close (Alt+F4, the title bar's close).
  void requestClose();
  std::wstring tooltipAt(int x, int y);

  // Called by the simulated edits.
  void editFocused(OffscreenNativeEdit* edit);
  void editUnusable(OffscreenNativeEdit* edit);
  void editGone(OffscreenNativeEdit* edit);

 private:
  OffscreenNativeEdit* editAt(POINT pt) const;

  IWindowHostEvents* events_ = nullptr;
  WindowHostParams params_;
  RECT rect_{};
  bool created_ = false;
  bool visible_ = false;
  bool active_ = false;
  bool minimized_ = false;
  bool maximized_ = false;
  image::Bitmap icon_;
  CursorKind cursor_ = CursorKind::Arrow;
  int captionDrags_ = 0;
  ResizeEdge lastResize_ = ResizeEdge::None;
  int invalidations_ = 0;
  bool buttonDown_ = false;
  std::vector<OffscreenNativeEdit*> edits_;
  OffscreenNativeEdit* focusedEdit_ = nullptr;
};

// The simulated native edit box of the offscreen host.
class OffscreenNativeEdit : public INativeEdit {
 public:
  OffscreenNativeEdit(OffscreenWindowHost* host, INativeEditEvents* events);
  ~OffscreenNativeEdit() override;

  void setRect(const RECT& rc) override { rect_ = rc; }
  void setVisible(bool visible) override;
  void setEnabled(bool enabled) override;
  void setStyle(const NativeEditStyle& style) override { style_ = style; }
  void setText(const std::wstring& text) override { text_ = text; }
  std::wstring getText() const override { return text_; }
  void focus() override;
  void blur() override { host_->editUnusable(this); }
  bool paintsText() const override { return false; }

  const RECT& rect() const { return rect_; }
  bool usable() const { return visible_ && enabled_; }
  const NativeEditStyle& style() const { return style_; }
  // Inserts typed text at the end (limits and read-only respected).
  void type(const std::wstring& text);
  // The host moved the keyboard elsewhere.
  void loseFocus();

 private:
  OffscreenWindowHost* host_;
  INativeEditEvents* events_;
  RECT rect_{};
  bool visible_ = true;
  bool enabled_ = true;
  NativeEditStyle style_;
  std::wstring text_;
};

}  // namespace DuiLib
