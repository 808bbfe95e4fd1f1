// Picture files of any supported kind into one bitmap type. The format is
// taken from the bytes (PNG, JPEG or BMP signatures), never from a file name.
//
// Pictures come from skin files and from the network (game icons and
// backgrounds), so every decoder refuses, before it allocates pixels, a
// picture whose header declares more than `maxSide` on a side or more than
// `maxPixels` in total, and refuses truncated or inconsistent data instead of
// showing a half-decoded picture.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/image/png_codec.h"

namespace image {

enum class PictureFormat { Unknown, Png, Jpeg, Bmp };

struct PictureLimits {
  std::uint32_t maxSide = 16384;
  std::uint64_t maxPixels = 40u * 1024 * 1024;  // 160 MiB of RGBA
};

PictureFormat sniffPictureFormat(std::string_view bytes);

// True when `width` x `height` is a picture the limits allow (neither side 0).
bool withinLimits(std::uint64_t width, std::uint64_t height, const PictureLimits& limits);

// Decodes into 8-bit RGBA (straight alpha). False, with `bitmap` unchanged,
// for an unknown format or a picture refused by its decoder (logged).
bool decodePicture(std::string_view bytes, Bitmap& bitmap, const PictureLimits& limits = {});

}  // namespace image
