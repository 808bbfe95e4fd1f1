/*
 * Implements the image control's fitting path: centredBand picks the rows to keep, crop copies
 * them row by row, and resample scales the result through Cairo surfaces. fitToControl chains
 * these steps and fails if the crop or the resample fails.
 */
#include "ui/image/bitmap_transform.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "ui/image/cairo_bitmap.h"

namespace image {

PixelRect centredBand(std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                      std::uint32_t controlWidth, std::uint32_t controlHeight) {
  if (!pictureWidth || !pictureHeight || !controlWidth || !controlHeight) return {};
  // Computed in 64 bits so the product cannot overflow. Example: an 800 x 600 picture in a 400 x
  // 200 control gives a band of 200 * 800 / 400 = 400 rows starting at row 100. In a 100 x 200
  // control, the 1600 rows are capped to 600, which is the whole picture.
  std::uint64_t band = std::uint64_t{controlHeight} * pictureWidth / controlWidth;
  band = std::min<std::uint64_t>(band, pictureHeight);
  const auto bandHeight = static_cast<std::uint32_t>(band);
  return {0, (pictureHeight - bandHeight) / 2, pictureWidth, bandHeight};
}

bool crop(const Bitmap& source, const PixelRect& area, Bitmap& out) {
  if (area.width == 0 || area.height == 0 || std::uint64_t{area.x} + area.width > source.width ||
      std::uint64_t{area.y} + area.height > source.height ||
      source.rgba.size() != std::size_t{source.width} * source.height * 4) {
    return false;
  }
  Bitmap result;
  result.width = area.width;
  result.height = area.height;
  result.rgba.resize(std::size_t{area.width} * area.height * 4);
  for (std::uint32_t y = 0; y < area.height; ++y) {
    std::memcpy(result.rgba.data() + std::size_t{y} * area.width * 4,
                source.rgba.data() + ((std::size_t{area.y} + y) * source.width + area.x) * 4,
                std::size_t{area.width} * 4);
  }
  out = std::move(result);
  return true;
}

bool resample(const Bitmap& source, std::uint32_t width, std::uint32_t height, Bitmap& out) {
  // Sizes stay below 32768, so the casts to int below keep their values.
  if (!width || !height || width > 32767 || height > 32767) return false;
  CairoSurface from = toCairoSurface(source);
  if (!from) return false;
  CairoSurface to(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                             static_cast<int>(height)));
  if (cairo_surface_status(to.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_t* cr = cairo_create(to.get());
  cairo_scale(cr, static_cast<double>(width) / source.width, static_cast<double>(height) / source.height);
  cairo_set_source_surface(cr, from.get(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  // Samples beyond the edge repeat the edge instead of fading to transparent.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // SOURCE replaces the new surface's pixels rather than blending onto them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return fromCairoSurface(to.get(), out);
}

bool fitToControl(const Bitmap& source, std::uint32_t controlWidth, std::uint32_t controlHeight,
                  Bitmap& out) {
  Bitmap band;
  return crop(source, centredBand(source.width, source.height, controlWidth, controlHeight), band) &&
         resample(band, controlWidth, controlHeight, out);
}

}  // namespace image
