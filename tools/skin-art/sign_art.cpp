// The message icons (a notice sign and a confirmation tick) and the twelve
// frames of the loading spinner, all 48 x 48.
#include <cmath>
#include <string>

#include "art_style.h"
#include "drawing.h"
#include "picture_catalogue.h"

namespace skin_art {

namespace {

using namespace style;

constexpr double kCentre = kSignSize / 2.0;

void disc(cairo_t* cr, std::uint32_t top, std::uint32_t bottom) {
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 2, 0, kSignSize - 2);
  addColourStop(fill, 0, top);
  addColourStop(fill, 1, bottom);
  cairo_arc(cr, kCentre, kCentre, kCentre - 2, 0, 2 * M_PI);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
}

void drawNotice(cairo_t* cr) {
  disc(cr, kNoticeTop, kNoticeBottom);
  fillRoundedRect(cr, {kCentre - 2.25, 11.5, 4.5, 17}, 2.25, 0xFFFFFFFF);
  cairo_arc(cr, kCentre, 34.5, 2.75, 0, 2 * M_PI);
  setColour(cr, 0xFFFFFFFF);
  cairo_fill(cr);
}

void drawOk(cairo_t* cr) {
  disc(cr, kOkTop, kOkBottom);
  cairo_move_to(cr, 14, 24.5);
  cairo_line_to(cr, 21, 31.5);
  cairo_line_to(cr, 34, 17.5);
  setColour(cr, 0xFFFFFFFF);
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

// Frame `frame` (1 to 12): twelve spokes, the brightest one at the frame's
// clock position and a fading tail behind it, so the frames in order turn
// clockwise.
void drawSpinnerFrame(cairo_t* cr, int frame) {
  const int head = frame - 1;
  for (int spoke = 0; spoke < kSpinnerFrames; ++spoke) {
    const int behind = (head - spoke + kSpinnerFrames) % kSpinnerFrames;
    const double fade = 1.0 - double(behind) / kSpinnerFrames;
    const double opacity = 0.16 + 0.84 * fade * fade;
    const double angle = -M_PI / 2 + spoke * (2 * M_PI / kSpinnerFrames);
    const double c = std::cos(angle), s = std::sin(angle);
    strokeLine(cr, kCentre + 10.5 * c, kCentre + 10.5 * s, kCentre + 19 * c, kCentre + 19 * s, 3.6,
               (kSpinner & 0x00FFFFFF) | (std::uint32_t(opacity * 255 + 0.5) << 24));
  }
}

}  // namespace

void addSignPictures(Pictures& pictures) {
  pictures.push_back({"common/msg_noice48.png", kSignSize, kSignSize, drawNotice});
  pictures.push_back({"common/msg_ok48.png", kSignSize, kSignSize, drawOk});
  for (int frame = 1; frame <= kSpinnerFrames; ++frame)
    pictures.push_back({"loading/" + std::to_string(frame) + ".png", kSignSize, kSignSize,
                        [frame](cairo_t* cr) { drawSpinnerFrame(cr, frame); }});
}

}  // namespace skin_art
