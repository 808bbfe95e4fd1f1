// The product's art: the set-up page's backdrop, the mask laid over a game's
// picture, and the product icon (a songbird over a blue tile).
#include <cmath>
#include <cstdint>

#include "art_style.h"
#include "drawing.h"
#include "picture_catalogue.h"

namespace skin_art {

namespace {

using namespace style;

// Rows at the bottom of the full-window pictures that fade into the content
// colour, so the custom-install panel below the art joins without a seam.
constexpr double kBottomFadeRows = 70;

void glow(cairo_t* cr, double x, double y, double radius, std::uint32_t argb, double opacity) {
  cairo_pattern_t* pattern = cairo_pattern_create_radial(x, y, 0, x, y, radius);
  addColourStop(pattern, 0, argb, opacity);
  addColourStop(pattern, 0.45, argb, opacity * 0.4);
  addColourStop(pattern, 1, argb, 0);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
}

// The outline of a tile turned by 45 degrees, like an app icon seen askew.
void tiltedTile(cairo_t* cr, double cx, double cy, double size, double opacity) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, M_PI / 4);
  roundedRect(cr, {-size / 2, -size / 2, size, size}, size * 0.22);
  cairo_restore(cr);
  setColour(cr, 0xFFFFFFFF, opacity);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

void fadeBottomIntoContent(cairo_t* cr, int width, int height) {
  cairo_pattern_t* fade = cairo_pattern_create_linear(0, height - kBottomFadeRows, 0, height);
  addColourStop(fade, 0, kContent, 0);
  addColourStop(fade, 1, kContent);
  cairo_rectangle(cr, 0, height - kBottomFadeRows, width, kBottomFadeRows);
  cairo_set_source(cr, fade);
  cairo_fill(cr);
  cairo_pattern_destroy(fade);
}

// Faint specks of light; a fixed seed keeps the picture the same every run.
void specks(cairo_t* cr, int width, int height) {
  std::uint32_t seed = 0x5EED1234;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1u << 24);
  };
  const double iconX = 320, iconY = 138;
  for (int i = 0; i < 90; ++i) {
    const double x = next() * width;
    const double y = 40 + next() * (height - 40 - kBottomFadeRows);
    const double radius = 0.6 + next() * 1.3;
    const double opacity = 0.05 + next() * 0.22;
    if (std::hypot(x - iconX, y - iconY) < 90) continue;  // keep the icon's halo clean
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    setColour(cr, 0xFFFFFFFF, opacity);
    cairo_fill(cr);
  }
}

void drawBackdrop(cairo_t* cr) {
  const int w = kMainWidth, h = kMainHeight;
  cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, 0, h);
  addColourStop(base, 0, kBackdropTop);
  addColourStop(base, 1, kBackdropBottom);
  cairo_set_source(cr, base);
  cairo_paint(cr);
  cairo_pattern_destroy(base);

  glow(cr, 320, 150, 300, kGlowBlue, 0.32);
  glow(cr, 30, 430, 330, kGlowViolet, 0.16);
  glow(cr, 630, 20, 280, kGlowTeal, 0.11);

  tiltedTile(cr, 64, 300, 210, 0.05);
  tiltedTile(cr, 96, 118, 64, 0.045);
  tiltedTile(cr, 596, 168, 150, 0.05);
  tiltedTile(cr, 540, 340, 70, 0.04);

  specks(cr, w, h);
  fadeBottomIntoContent(cr, w, h);
}

// Darkens a game's own picture so white texts stay readable on it.
void drawMaskLayer(cairo_t* cr) {
  const int w = kMainWidth, h = kMainHeight;
  cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.30);
  cairo_pattern_add_color_stop_rgba(shade, 0.5, 0, 0, 0, 0.50);
  cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.80);
  cairo_set_source(cr, shade);
  cairo_paint(cr);
  cairo_pattern_destroy(shade);
  fadeBottomIntoContent(cr, w, h);
}

// The bird in flight, in the tile's own 84-unit space.
void birdPath(cairo_t* cr) {
  cairo_move_to(cr, 42, 61);
  cairo_curve_to(cr, 36, 50, 25, 40, 10, 38);
  cairo_curve_to(cr, 23, 32, 34, 35, 42, 46);
  cairo_curve_to(cr, 50, 35, 61, 32, 74, 38);
  cairo_curve_to(cr, 59, 40, 48, 50, 42, 61);
  cairo_close_path(cr);
}

// The tile of side `side` at (x, y); `shadow` adds a soft drop shadow
// (only where the picture leaves room for it).
void drawProductTile(cairo_t* cr, double x, double y, double side, bool shadow) {
  const double unit = side / 84.0;
  const double radius = 20 * unit;
  if (shadow) drawShadow(cr, {x, y + 3 * unit, side, side}, radius, 9, 0x73000000);

  cairo_pattern_t* body = cairo_pattern_create_linear(x, y, x + side, y + side);
  addColourStop(body, 0, kIconTop);
  addColourStop(body, 1, kIconBottom);
  roundedRect(cr, {x, y, side, side}, radius);
  cairo_set_source(cr, body);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(body);

  // A soft sheen over the upper half.
  cairo_save(cr);
  cairo_clip(cr);
  cairo_pattern_t* sheen = cairo_pattern_create_linear(0, y, 0, y + side * 0.55);
  cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.16);
  cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0);
  cairo_set_source(cr, sheen);
  cairo_paint(cr);
  cairo_pattern_destroy(sheen);
  cairo_restore(cr);

  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, unit, unit);
  cairo_arc(cr, 60, 22, 6.5, 0, 2 * M_PI);
  setColour(cr, kIconSun);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 0, 1.5);
  birdPath(cr);
  setColour(cr, 0xFF0B2A66, 0.30);
  cairo_fill(cr);
  cairo_restore(cr);
  birdPath(cr);
  setColour(cr, 0xFFFFFFFF);
  cairo_fill(cr);
  cairo_restore(cr);
}

void drawIcon(cairo_t* cr) { drawProductTile(cr, 6, 4, 84, true); }

void drawTitleLogo(cairo_t* cr) { drawProductTile(cr, 0, 0, kTitleLogoSize, false); }

}  // namespace

void addBrandingPictures(Pictures& pictures) {
  pictures.push_back({"bg.png", kMainWidth, kMainHeight, drawBackdrop});
  pictures.push_back({"masklayer.png", kMainWidth, kMainHeight, drawMaskLayer});
  pictures.push_back({"icon.png", kIconSize, kIconSize, drawIcon});
  pictures.push_back({"common/title_logo.png", kTitleLogoSize, kTitleLogoSize, drawTitleLogo});
}

}  // namespace skin_art
