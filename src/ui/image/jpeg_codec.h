// JPEG pictures (libjpeg-turbo) into RGBA bitmaps.
#pragma once

#include <string_view>

#include "ui/image/picture_decoder.h"

namespace image {

// Decodes a baseline or progressive JPEG of any colour space libjpeg
// converts to RGB. A stream that libjpeg has to patch up (premature end,
// corrupt data: it would warn and fill with grey) is refused.
bool decodeJpeg(std::string_view bytes, Bitmap& bitmap, const PictureLimits& limits);

}  // namespace image
