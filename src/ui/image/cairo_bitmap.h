// Bitmaps to and from Cairo image surfaces (premultiplied native-endian
// ARGB32), and drawing a bitmap into any Cairo context.
#pragma once

#include <cairo.h>

#include <memory>

#include "ui/image/png_codec.h"

namespace image {

struct CairoSurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;

// A new image surface with the bitmap's pixels; null for an empty or
// inconsistent bitmap or one Cairo cannot hold.
CairoSurface toCairoSurface(const Bitmap& bitmap);

// The pixels of an ARGB32 or RGB24 image surface as straight-alpha RGBA.
bool fromCairoSurface(cairo_surface_t* surface, Bitmap& out);

// Draws the bitmap scaled into the rectangle (good filter).
void drawBitmap(cairo_t* cr, const Bitmap& bitmap, double x, double y, double width, double height);
// The same for an image surface made once with toCairoSurface and kept, for
// a picture painted again and again.
void drawSurface(cairo_t* cr, cairo_surface_t* surface, double x, double y, double width, double height);

}  // namespace image
