/*
 * Converts between straight-alpha RGBA bitmaps and Cairo ARGB32 image surfaces, and paints
 * surfaces scaled into a rectangle. toCairoSurface premultiplies each pixel and packs it into one
 * 32-bit word, writing row by row at Cairo's stride. fromCairoSurface reverses this, dividing by
 * alpha to get the straight colour back. drawBitmap builds a throwaway surface through
 * toCairoSurface and hands it to drawSurface, which clips, translates and scales the context
 * before it paints.
 */
#include "ui/image/cairo_bitmap.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace image {

CairoSurface toCairoSurface(const Bitmap& bitmap) {
  // A zero side, a side over 32767, or a buffer that is not exactly width*height*4 bytes is
  // rejected, because the loop below reads that many bytes; for example, 2 x 3 needs 24 bytes.
  if (!bitmap.width || !bitmap.height || bitmap.width > 32767 || bitmap.height > 32767 ||
      bitmap.rgba.size() != std::size_t{bitmap.width} * bitmap.height * 4) {
    return nullptr;
  }
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(bitmap.width),
                                                  static_cast<int>(bitmap.height)));
  // On failure, Cairo returns an error surface rather than null; the CairoSurface holder destroys
  // it as this returns.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  // Direct pixel writes need a flush before them and cairo_surface_mark_dirty after them.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Cairo may pad its rows, so output rows are addressed by stride, while input rows are packed at
  // width*4.
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* in = bitmap.rgba.data() + std::size_t{y} * bitmap.width * 4;
    auto* out = reinterpret_cast<std::uint32_t*>(data + std::size_t{y} * stride);
    for (std::uint32_t x = 0; x < bitmap.width; ++x, in += 4) {
      const std::uint32_t a = in[3];
      // Premultiplies with rounding: a colour of 200 with alpha 128 gives (200*128+127)/255 = 100.
      const std::uint32_t r = (in[0] * a + 127) / 255;
      const std::uint32_t g = (in[1] * a + 127) / 255;
      const std::uint32_t b = (in[2] * a + 127) / 255;
      // ARGB32 is a native-endian word with alpha in the top byte, so storing the whole word gives
      // the right byte order on any host.
      out[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// The result is built in a local bitmap and moved into `out` only at the end, so `out` is
// unchanged whenever a check fails.
bool fromCairoSurface(cairo_surface_t* surface, Bitmap& out) {
  if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  if (width <= 0 || height <= 0 || !data) return false;
  Bitmap result;
  result.width = static_cast<std::uint32_t>(width);
  result.height = static_cast<std::uint32_t>(height);
  result.rgba.resize(std::size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    std::uint8_t* o = result.rgba.data() + std::size_t(y) * width * 4;
    for (int x = 0; x < width; ++x, o += 4) {
      const std::uint32_t p = in[x];
      // RGB24 leaves its top byte unused, so its pixels count as opaque.
      const std::uint32_t a = format == CAIRO_FORMAT_ARGB32 ? p >> 24 : 255;
      auto channel = [a](std::uint32_t c) -> std::uint8_t {
        // Undoes the premultiplication with rounding: 100 at alpha 128 gives (100*255+64)/128 =
        // 199. Alpha 0 yields black, and min clamps a colour value that exceeds its alpha at 255.
        return a == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      o[0] = channel((p >> 16) & 0xFF);
      o[1] = channel((p >> 8) & 0xFF);
      o[2] = channel(p & 0xFF);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  out = std::move(result);
  return true;
}

void drawBitmap(cairo_t* cr, const Bitmap& bitmap, double x, double y, double width, double height) {
  CairoSurface surface = toCairoSurface(bitmap);
  if (surface) drawSurface(cr, surface.get(), x, y, width, height);
}

// Maps the whole surface onto the rectangle: it clips to the rectangle, moves the origin to its
// corner, scales by rectangle size over surface size, then paints. Save and restore keep the clip
// and transform out of the caller's context.
void drawSurface(cairo_t* cr, cairo_surface_t* surface, double x, double y, double width, double height) {
  const int surfaceWidth = cairo_image_surface_get_width(surface);
  const int surfaceHeight = cairo_image_surface_get_height(surface);
  // A zero-sized surface or rectangle draws nothing, which also avoids a division by zero in the
  // scale.
  if (surfaceWidth <= 0 || surfaceHeight <= 0 || width <= 0 || height <= 0) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, width / surfaceWidth, height / surfaceHeight);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // Padding repeats the edge pixels beyond the surface, so the filtered edges of an enlarged
  // picture do not fade toward transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace image
