// Cropping and resampling of bitmaps, and the band rule of the image
// control: the part of a picture that fills a control of other proportions.
#pragma once

#include <cstdint>

#include "ui/image/png_codec.h"

namespace image {

struct PixelRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The band of a picture that a control of `controlWidth` x `controlHeight`
// shows: the full picture width, a height of controlHeight * pictureWidth /
// controlWidth (integer arithmetic) but at most the picture's height,
// centred vertically. Empty when a size is 0.
PixelRect centredBand(std::uint32_t pictureWidth, std::uint32_t pictureHeight,
                      std::uint32_t controlWidth, std::uint32_t controlHeight);

// The pixels of `area` (which must lie inside the bitmap and not be empty).
bool crop(const Bitmap& source, const PixelRect& area, Bitmap& out);

// The bitmap scaled to `width` x `height` with Cairo's good filter (a box
// filter when shrinking, bilinear when growing), edges not darkened.
bool resample(const Bitmap& source, std::uint32_t width, std::uint32_t height, Bitmap& out);

// crop to the centred band, then resample to the control's size.
bool fitToControl(const Bitmap& source, std::uint32_t controlWidth, std::uint32_t controlHeight,
                  Bitmap& out);

}  // namespace image
