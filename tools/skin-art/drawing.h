// Small Cairo helpers the pictures share: colours given as 0xAARRGGBB,
// rounded rectangles, vertical gradients and soft shadows.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace skin_art {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// Sets a solid source; `opacity` multiplies the colour's own alpha.
void setColour(cairo_t* cr, std::uint32_t argb, double opacity = 1.0);

// Adds a gradient stop; `opacity` multiplies the colour's own alpha.
void addColourStop(cairo_pattern_t* pattern, double offset, std::uint32_t argb,
                   double opacity = 1.0);

// Adds a closed rounded rectangle to the current path.
void roundedRect(cairo_t* cr, const Rect& rect, double radius);

void fillRoundedRect(cairo_t* cr, const Rect& rect, double radius, std::uint32_t argb);

// Fills with a gradient from `top` at the rectangle's top edge to `bottom`
// at its bottom edge.
void fillRoundedRectGradient(cairo_t* cr, const Rect& rect, double radius, std::uint32_t top,
                             std::uint32_t bottom);

// A one-pixel line just inside the rounded rectangle's edge.
void strokeRoundedRectInside(cairo_t* cr, const Rect& rect, double radius, std::uint32_t argb);

// A soft shadow of a rounded rectangle, blurred by `blur` pixels and drawn in
// `argb` onto the whole target of `cr`.
void drawShadow(cairo_t* cr, const Rect& shape, double radius, int blur, std::uint32_t argb);

// Stroked line with round caps.
void strokeLine(cairo_t* cr, double x0, double y0, double x1, double y1, double width,
                std::uint32_t argb);


struct Margins {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Draws `picture` into `dest` the way the toolkit's `corner` attribute does:
// the margins keep their size, the edges and the middle stretch.
void drawNineSlice(cairo_t* cr, cairo_surface_t* picture, const Margins& corner, const Rect& dest);

}  // namespace skin_art
