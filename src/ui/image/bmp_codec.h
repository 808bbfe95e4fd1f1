// Windows BMP pictures into RGBA bitmaps: uncompressed 1, 4, 8 (palette),
// 16, 24 and 32 bits a pixel, and bit-field masks (16 and 32 bits, with an
// alpha mask from the V4/V5 headers). Run-length compressed and embedded
// JPEG/PNG bitmaps are refused. Rows may run bottom-up (positive height) or
// top-down (negative height).
#pragma once

#include <string_view>

#include "ui/image/picture_decoder.h"

namespace image {

bool decodeBmp(std::string_view bytes, Bitmap& bitmap, const PictureLimits& limits);

}  // namespace image
