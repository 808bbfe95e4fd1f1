// Push buttons (blue primary, grey cancel, the large install button) and the
// small title-bar buttons, each in its states. The push buttons are drawn to
// be stretched by nine-slicing: their corners fit inside a 6-pixel margin.
#include <cmath>
#include <cstdint>
#include <string>

#include "art_style.h"
#include "drawing.h"
#include "picture_catalogue.h"

namespace skin_art {

namespace {

using namespace style;

// One colour scheme of a push button: a vertical gradient from `top` to `bottom`, plus an inner
// edge line.
struct Fill {
  std::uint32_t top;
  std::uint32_t bottom;
  std::uint32_t edge;  // the one-pixel line just inside the outline
};

void drawPushButton(cairo_t* cr, int width, int height, double radius, const Fill& fill) {
  // Fills the whole picture. Only the corners, which lie inside the 6-pixel nine-slice margin,
  // need to keep their shape; the edges and the middle are stretched.
  const Rect whole{0, 0, double(width), double(height)};
  fillRoundedRectGradient(cr, whole, radius, fill.top, fill.bottom);
  strokeRoundedRectInside(cr, whole, radius, fill.edge);
}

// The pushed and disabled schemes use the same top and bottom colour, so they come out flat, with
// no gradient.
constexpr Fill kPrimaryNormal{kPrimaryTop, kPrimary, 0x1FFFFFFF};
constexpr Fill kPrimaryHover{kPrimaryLight, 0xFF3A89F0, 0x29FFFFFF};
constexpr Fill kPrimaryPushed{kPrimaryDark, kPrimaryDark, 0x14000000};
constexpr Fill kSecondaryNormal{kSecondary, 0xFF404048, 0x12FFFFFF};
constexpr Fill kSecondaryHover{kSecondaryLight, 0xFF4C4C55, 0x1AFFFFFF};
constexpr Fill kSecondaryPushed{kSecondaryDark, kSecondaryDark, 0x0DFFFFFF};
constexpr Fill kDisabled{kRaised, kRaised, 0x0AFFFFFF};

void addPushButton(Pictures& pictures, const std::string& stem, int width, int height,
                   double radius, const Fill& fill) {
  // `[=]` copies `width`, `height`, `radius` and `fill` into the drawing function. The picture
  // therefore still holds them after `addPushButton` returns and its parameters are gone.
  pictures.push_back({stem + ".png", width, height, [=](cairo_t* cr) {
                        drawPushButton(cr, width, height, radius, fill);
                      }});
}

// Title-bar buttons: a glyph, and on hover or press a rounded plate behind it.
enum class TitleState { Normal, Hover, Pushed };

void titlePlate(cairo_t* cr, std::uint32_t argb) {
  // The plate covers the whole square title button using the push buttons' corner radius.
  fillRoundedRect(cr, {0, 0, double(kTitleButtonSize), double(kTitleButtonSize)},
                  kButtonRadius, argb);
}

void drawMinimise(cairo_t* cr, TitleState state) {
  if (state != TitleState::Normal)
    titlePlate(cr, state == TitleState::Hover ? kHoverPlate : kPushedPlate);
  // A one-pixel-high bar on whole-pixel coordinates stays sharp without any half-pixel offset.
  cairo_rectangle(cr, 10, 15, 10, 1);
  setColour(cr, state == TitleState::Normal ? kGlyph : kGlyphActive);
  cairo_fill(cr);
}

void drawClose(cairo_t* cr, TitleState state) {
  // The close button's plate uses its own colours (`kClose` on hover, `kCloseDark` when pushed),
  // not the shared hover and pushed plate.
  if (state != TitleState::Normal) titlePlate(cr, state == TitleState::Hover ? kClose : kCloseDark);
  const std::uint32_t glyph = state == TitleState::Normal ? kGlyph : kGlyphActive;
  // The .5 coordinates put the round-capped diagonals on pixel centres, so the two strokes cross
  // at (15, 15).
  strokeLine(cr, 10.5, 10.5, 19.5, 19.5, 1.4, glyph);
  strokeLine(cr, 19.5, 10.5, 10.5, 19.5, 1.4, glyph);
}

// A speech bubble: the customer-service chat.
void drawService(cairo_t* cr, TitleState state) {
  if (state != TitleState::Normal)
    titlePlate(cr, state == TitleState::Hover ? kHoverPlate : kPushedPlate);
  const std::uint32_t glyph = state == TitleState::Normal ? kGlyph : kGlyphActive;
  // The closed bubble outline and its open tail, a polyline starting on the bubble's bottom edge,
  // are stroked together as one path with round joins.
  roundedRect(cr, {8.5, 8.5, 13, 10}, 3);
  cairo_move_to(cr, 11.5, 18.5);
  cairo_line_to(cr, 10.5, 21.5);
  cairo_line_to(cr, 14.5, 18.5);
  setColour(cr, glyph);
  cairo_set_line_width(cr, 1.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // The stroke has cleared the path, so each dot starts a fresh arc with no connecting line. Each
  // fill clears the path again and keeps the glyph colour set for the stroke.
  for (double x : {12.0, 15.0, 18.0}) {
    cairo_arc(cr, x, 13.5, 0.9, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

void addTitleButton(Pictures& pictures, const std::string& stem,
                    void (*draw)(cairo_t*, TitleState)) {
  // Each state gives one picture named stem + suffix + ".png", for example
  // "common/btn_min_hover.png".
  const struct {
    const char* suffix;
    TitleState state;
  } states[] = {{"_normal", TitleState::Normal},
                {"_hover", TitleState::Hover},
                {"_pushed", TitleState::Pushed}};
  for (const auto& s : states) {
    // The state is copied into its own constant so that each picture's drawing function captures
    // its own value. `draw`, the function pointer, is captured by value as well.
    const TitleState state = s.state;
    pictures.push_back({stem + s.suffix + ".png", kTitleButtonSize, kTitleButtonSize,
                        [=](cairo_t* cr) { draw(cr, state); }});
  }
}

}  // namespace

void addButtonPictures(Pictures& pictures) {
  const int w = kButtonWidth, h = kButtonHeight;
  addPushButton(pictures, "common9/btn_sure_normal", w, h, kButtonRadius, kPrimaryNormal);
  addPushButton(pictures, "common9/btn_sure_hover", w, h, kButtonRadius, kPrimaryHover);
  addPushButton(pictures, "common9/btn_sure_pushed", w, h, kButtonRadius, kPrimaryPushed);
  addPushButton(pictures, "common9/btn_cancel_normal", w, h, kButtonRadius, kSecondaryNormal);
  addPushButton(pictures, "common9/btn_cancel_hover", w, h, kButtonRadius, kSecondaryHover);
  addPushButton(pictures, "common9/btn_cancel_pushed", w, h, kButtonRadius, kSecondaryPushed);

  // The install button is larger and uses `kLargeButtonRadius`. It is the only push button given a
  // disabled picture.
  const int iw = kInstallButtonWidth, ih = kInstallButtonHeight;
  const double ir = kLargeButtonRadius;
  addPushButton(pictures, "common9/btn_install_normal", iw, ih, ir, kPrimaryNormal);
  addPushButton(pictures, "common9/btn_install_hover", iw, ih, ir, kPrimaryHover);
  addPushButton(pictures, "common9/btn_install_pushed", iw, ih, ir, kPrimaryPushed);
  addPushButton(pictures, "common9/btn_install_disabled", iw, ih, ir, kDisabled);

  // Each title button adds three pictures, one for each `TitleState`.
  addTitleButton(pictures, "common/btn_min", drawMinimise);
  addTitleButton(pictures, "common/btn_close", drawClose);
  addTitleButton(pictures, "common/btn_service", drawService);
}

}  // namespace skin_art
