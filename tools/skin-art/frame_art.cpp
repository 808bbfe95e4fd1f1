// Shadows and panels of the windows. The pictures are nine-sliced by the
// layouts (corner margins in the comments); everything that must keep its
// shape lies inside those margins.
#include "art_style.h"
#include "drawing.h"
#include "picture_catalogue.h"

namespace skin_art {

namespace {

using namespace style;

// "common/mainframe_shadow.png", corner 80,80,80,80: the layered window
// behind the main window. The framed content sits kFrameInset* inside it.
constexpr int kFrameShadowSize = 200;

void drawMainFrameShadow(cairo_t* cr) {
  const Rect body{double(kFrameInsetLeft), double(kFrameInsetTop),
                  double(kFrameShadowSize - kFrameInsetLeft - kFrameInsetRight),
                  double(kFrameShadowSize - kFrameInsetTop - kFrameInsetBottom)};
  drawShadow(cr, {body.x, body.y + 8, body.width, body.height}, kWindowRadius, 30, 0xA6000000);
  drawShadow(cr, {body.x, body.y + 2, body.width, body.height}, kWindowRadius, 6, 0x59000000);
}

// "common/mainfram_noshadow.png", corner 50,50,50,50: the content of the
// shadow window, one pixel around the main window (three below), so the
// window's rounded outline gets a crisp dark edge.
constexpr int kFrameEdgeSize = 120;

void drawMainFrameEdge(cairo_t* cr) {
  fillRoundedRect(cr, {0, 0, double(kFrameEdgeSize), double(kFrameEdgeSize)}, kWindowRadius + 1,
                  kWindowEdge);
}

// "common/shadow_bottom.png", corner 26,22,26,30: the soft shadow of a
// dialog; its panel sits kBoxInset* inside the window.
constexpr int kBoxShadowSize = 72;

void drawBoxShadow(cairo_t* cr) {
  const Rect panel{double(kBoxInsetLeft), double(kBoxInsetTop),
                   double(kBoxShadowSize - kBoxInsetLeft - kBoxInsetRight),
                   double(kBoxShadowSize - kBoxInsetTop - kBoxInsetBottom)};
  drawShadow(cr, {panel.x, panel.y + 3, panel.width, panel.height}, kPanelRadius, 12, 0x99000000);
}

// "common/shadow_top.png", corner 30,40,30,26: the dialog's panel, a title
// band over the content colour with rounded corners. The title bar and the
// content area of the layouts paint the same colours over it with the same
// corner radius, so the panel's outline stays round. No edge line: where the
// title bar's and the content's corners meet it would show as a notch.
constexpr int kPanelWidth = 64;
constexpr int kPanelHeight = 72;

void drawBoxPanel(cairo_t* cr) {
  const Rect panel{0, 0, double(kPanelWidth), double(kPanelHeight)};
  cairo_save(cr);
  roundedRect(cr, panel, kPanelRadius);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 0, kPanelWidth, kBoxTitleHeight);
  setColour(cr, kTitleBar);
  cairo_fill(cr);
  cairo_rectangle(cr, 0, kBoxTitleHeight, kPanelWidth, kPanelHeight - kBoxTitleHeight);
  setColour(cr, kContent);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

void addFramePictures(Pictures& pictures) {
  pictures.push_back({"common/mainframe_shadow.png", kFrameShadowSize, kFrameShadowSize,
                      drawMainFrameShadow});
  pictures.push_back({"common/mainfram_noshadow.png", kFrameEdgeSize, kFrameEdgeSize,
                      drawMainFrameEdge});
  pictures.push_back({"common/shadow_bottom.png", kBoxShadowSize, kBoxShadowSize, drawBoxShadow});
  pictures.push_back({"common/shadow_top.png", kPanelWidth, kPanelHeight, drawBoxPanel});
}

}  // namespace skin_art
