/*
 * Holds the shared Cairo helpers behind every picture. Colours arrive as 0xAARRGGBB and `channel`
 * splits them into 0..1 components; solid sources and gradient stops multiply the colour's alpha
 * by an extra opacity. The rounded-rectangle path is the base of the fill, gradient, inside-stroke
 * and shadow helpers. A shadow is drawn into an A8 mask the size of the whole target, blurred in
 * place, and then used to mask the shadow colour. `drawNineSlice` cuts a picture into a 3x3 grid
 * and has `drawPart` scale each piece into the matching destination cell.
 */
#include "drawing.h"

#include <cmath>

#include "soft_blur.h"

namespace skin_art {

namespace {

// Shift 24 gives alpha, 16 red, 8 green and 0 blue. For example, 0x80FF0000 at shift 24 gives 128
// / 255, about 0.50.
double channel(std::uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) / 255.0; }

// Copies the source rectangle `from` of `picture` into `to`, scaled.
void drawPart(cairo_t* cr, cairo_surface_t* picture, const Rect& from, const Rect& to) {
  // Empty or negative slices are skipped, so a grid whose margins take up the whole source, or a
  // destination smaller than its margins, just draws nothing for those cells.
  if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, to.x, to.y, to.width, to.height);
  cairo_clip(cr);
  cairo_translate(cr, to.x, to.y);
  // Translating to `to` and offsetting the source by `-from` puts `from`'s top-left corner at
  // `to`'s top-left corner. The scale then stretches `from` exactly over `to`, and the clip keeps
  // the rest of the picture out.
  cairo_scale(cr, to.width / from.width, to.height / from.height);
  cairo_set_source_surface(cr, picture, -from.x, -from.y);
  // Padding repeats the surface's outermost pixels, so filtered sampling at the picture's outer
  // edges does not blend in transparent pixels from outside it.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace

// For example, 0x80FF0000 at opacity 0.5 gives a red stop with alpha (128 / 255) × 0.5, about
// 0.25.
void addColourStop(cairo_pattern_t* pattern, double offset, std::uint32_t argb, double opacity) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, channel(argb, 16), channel(argb, 8),
                                    channel(argb, 0), channel(argb, 24) * opacity);
}

void setColour(cairo_t* cr, std::uint32_t argb, double opacity) {
  cairo_set_source_rgba(cr, channel(argb, 16), channel(argb, 8), channel(argb, 0),
                        channel(argb, 24) * opacity);
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  const double right = r.x + r.width;
  const double bottom = r.y + r.height;
  // A new sub-path keeps any current point from being joined to the first arc by a straight line.
  // The four arcs then run clockwise on screen (y grows downward), starting at the top-right
  // corner. A radius of no more than half the shorter side keeps neighbouring arcs from crossing.
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - radius, r.y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, right - radius, bottom - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.x + radius, bottom - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void fillRoundedRect(cairo_t* cr, const Rect& rect, double radius, std::uint32_t argb) {
  roundedRect(cr, rect, radius);
  setColour(cr, argb);
  cairo_fill(cr);
}

void fillRoundedRectGradient(cairo_t* cr, const Rect& rect, double radius, std::uint32_t top,
                             std::uint32_t bottom) {
  // The gradient runs along y only, from the rectangle's own top to its bottom, so its stops stay
  // fixed to the rectangle wherever it is placed.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, rect.y, 0, rect.y + rect.height);
  addColourStop(gradient, 0, top);
  addColourStop(gradient, 1, bottom);
  roundedRect(cr, rect, radius);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

void strokeRoundedRectInside(cairo_t* cr, const Rect& rect, double radius, std::uint32_t argb) {
  // Insetting by half a pixel puts the 1-pixel stroke on pixel centres, so it lies wholly inside
  // `rect` and is not split across two pixels. Shrinking the radius by 0.5 keeps the stroke's
  // curve concentric with a fill made using `radius`.
  roundedRect(cr, {rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1}, radius - 0.5);
  setColour(cr, argb);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void drawShadow(cairo_t* cr, const Rect& shape, double radius, int blur, std::uint32_t argb) {
  cairo_surface_t* target = cairo_get_target(cr);
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);

  // The mask covers the whole target, so the blur can spread past `shape` in every direction up to
  // the target's edges.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* maskCr = cairo_create(mask);
  roundedRect(maskCr, shape, radius);
  cairo_set_source_rgba(maskCr, 0, 0, 0, 1);
  cairo_fill(maskCr);
  cairo_destroy(maskCr);

  // The surface is flushed before its pixels are changed directly and marked dirty afterwards, so
  // Cairo neither misses nor overwrites the blurred bytes.
  cairo_surface_flush(mask);
  blurAlpha(cairo_image_surface_get_data(mask), width, height,
            cairo_image_surface_get_stride(mask), blur);
  cairo_surface_mark_dirty(mask);

  setColour(cr, argb);
  // The drawn alpha is the colour's own alpha times the blurred coverage, so `argb`'s alpha byte
  // sets how dark the shadow is at its densest.
  cairo_mask_surface(cr, mask, 0, 0);
  cairo_surface_destroy(mask);
}

void strokeLine(cairo_t* cr, double x0, double y0, double x1, double y1, double width,
                std::uint32_t argb) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  setColour(cr, argb);
  cairo_stroke(cr);
}



void drawNineSlice(cairo_t* cr, cairo_surface_t* picture, const Margins& m, const Rect& dest) {
  const double w = cairo_image_surface_get_width(picture);
  const double h = cairo_image_surface_get_height(picture);
  // Grid lines in the source sit at the margins. For example, a 30×30 picture with all margins 6
  // gives sx {0, 6, 24, 30}; drawn into a 100-wide `dest` at x 0, this gives dx {0, 6, 94, 100}.
  // The corners keep their 6 pixels, and the 18-pixel middle stretches to 88.
  const double sx[] = {0, m.left, w - m.right, w};
  const double sy[] = {0, m.top, h - m.bottom, h};
  const double dx[] = {dest.x, dest.x + m.left, dest.x + dest.width - m.right, dest.x + dest.width};
  const double dy[] = {dest.y, dest.y + m.top, dest.y + dest.height - m.bottom,
                       dest.y + dest.height};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      drawPart(cr, picture,
               {sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row]},
               {dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]});
}

}  // namespace skin_art
