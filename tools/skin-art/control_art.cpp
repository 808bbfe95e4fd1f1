// Parts of the input controls: the agreement check box, the expand and
// collapse arrows of the custom-install toggle, the progress bar, the edit
// box and the scroll bar. Bars are drawn to be nine-sliced along their length.
#include "art_style.h"
#include "drawing.h"
#include "picture_catalogue.h"

namespace skin_art {

namespace {

using namespace style;

// Border of an unselected check box that the pointer is not over.
constexpr std::uint32_t kCheckBorder = 0xFF74747E;

// Drawn in fixed pixel coordinates, not scaled to `kCheckSize`.
void checkTick(cairo_t* cr) {
  cairo_move_to(cr, 4.2, 8.3);
  cairo_line_to(cr, 7.0, 11.0);
  cairo_line_to(cr, 11.9, 5.6);
  setColour(cr, 0xFFFFFFFF);
  cairo_set_line_width(cr, 1.8);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// A selected box is a solid blue square with a tick and no border; hovering only lightens the
// blue. An unselected box is filled sunken, and hovering turns its inner border blue.
void drawCheckBox(cairo_t* cr, bool selected, bool hover) {
  const Rect box{0, 0, double(kCheckSize), double(kCheckSize)};
  if (selected) {
    fillRoundedRect(cr, box, kCheckRadius, hover ? kPrimaryLight : kPrimary);
    checkTick(cr);
    return;
  }
  fillRoundedRect(cr, box, kCheckRadius, kSunken);
  strokeRoundedRectInside(cr, box, kCheckRadius, hover ? kPrimaryLight : kCheckBorder);
}

// A chevron pointing down (expand) or up (collapse).
void drawChevron(cairo_t* cr, bool down) {
  // Swapping the y of the tip and the ends flips the chevron. Pointing down, the ends are at y 3.2
  // and the tip at y 6.8; pointing up, the reverse. Its x runs from 1.8 to 8.2 around 5.
  const double tip = down ? 6.8 : 3.2, ends = down ? 3.2 : 6.8;
  cairo_move_to(cr, 1.8, ends);
  cairo_line_to(cr, 5, tip);
  cairo_line_to(cr, 8.2, ends);
  setColour(cr, kGlyph);
  cairo_set_line_width(cr, 1.4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Bars are stretched along their length by nine-slicing, so a short 32-pixel source is enough for
// any length.
constexpr int kBarLength = 32;

void drawProgressTrack(cairo_t* cr) {
  fillRoundedRect(cr, {0, 0, double(kBarLength), double(kBarThickness)}, kBarRadius, kRaised);
}

void drawProgressFill(cairo_t* cr) {
  // The fill gets a vertical gradient across the bar's thickness, so stretching it along its
  // length keeps the shading.
  fillRoundedRectGradient(cr, {0, 0, double(kBarLength), double(kBarThickness)}, kBarRadius,
                          0xFF5AA6FF, kPrimary);
}

void drawEditBox(cairo_t* cr) {
  // The edit box is as tall as a push button and is stretched sideways from 32 pixels.
  const Rect box{0, 0, 32, double(kButtonHeight)};
  fillRoundedRect(cr, box, kButtonRadius, kSunken);
  strokeRoundedRectInside(cr, box, kButtonRadius, kHairline);
}

// The scroll bar parts are vertical: `kBarThickness` wide and `kBarLength` tall, the progress bar
// turned on its side.
void drawScrollTrack(cairo_t* cr) {
  fillRoundedRect(cr, {0, 0, double(kBarThickness), double(kBarLength)}, kBarRadius, 0x0FFFFFFF);
}

void drawScrollThumb(cairo_t* cr) {
  fillRoundedRect(cr, {0, 0, double(kBarThickness), double(kBarLength)}, kBarRadius, 0xFF5E5E68);
}

}  // namespace

void addControlPictures(Pictures& pictures) {
  const int c = kCheckSize;
  // The four check box pictures cover every combination of selected and hover, passed in that
  // order to `drawCheckBox`.
  pictures.push_back({"common/checkbox_normal.png", c, c, [](cairo_t* cr) { drawCheckBox(cr, false, false); }});
  pictures.push_back({"common/checkbox_hover.png", c, c, [](cairo_t* cr) { drawCheckBox(cr, false, true); }});
  pictures.push_back({"common/checkbox_selected.png", c, c, [](cairo_t* cr) { drawCheckBox(cr, true, false); }});
  pictures.push_back({"common/checkbox_selected_hover.png", c, c, [](cairo_t* cr) { drawCheckBox(cr, true, true); }});

  const int a = kArrowSize;
  pictures.push_back({"common/arrow_expand.png", a, a, [](cairo_t* cr) { drawChevron(cr, true); }});
  pictures.push_back({"common/arrow_collapse.png", a, a, [](cairo_t* cr) { drawChevron(cr, false); }});

  pictures.push_back({"common/progress_bg.png", kBarLength, kBarThickness, drawProgressTrack});
  pictures.push_back({"common/progress_fore.png", kBarLength, kBarThickness, drawProgressFill});
  pictures.push_back({"common/edit_bg.png", 32, kButtonHeight, drawEditBox});
  pictures.push_back({"common/scrollbar_track.png", kBarThickness, kBarLength, drawScrollTrack});
  pictures.push_back({"common/scrollbar_thumb.png", kBarThickness, kBarLength, drawScrollThumb});
}

}  // namespace skin_art
