/*
 * Detects a picture's format from its leading signature bytes and sends the bytes to the matching
 * decoder. The size check, withinLimits, is shared with the JPEG decoder and is applied to PNG
 * here before any pixels are allocated.
 */
#include "ui/image/picture_decoder.h"

#include "ui/image/bmp_codec.h"
#include "ui/image/jpeg_codec.h"
#include "utility/log.h"

namespace image {

PictureFormat sniffPictureFormat(std::string_view bytes) {
  // Each test checks the length before calling substr, so short input falls through to Unknown.
  if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8)) {
    return PictureFormat::Png;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3)) {
    return PictureFormat::Jpeg;
  }
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "BM") return PictureFormat::Bmp;
  return PictureFormat::Unknown;
}

bool withinLimits(std::uint64_t width, std::uint64_t height, const PictureLimits& limits) {
  // The operands are 64-bit, so the product cannot overflow. A picture of 16384 x 16384 passes the
  // side checks, but its 268435456 pixels exceed the default 41943040 and are refused.
  return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
         width * height <= limits.maxPixels;
}

bool decodePicture(std::string_view bytes, Bitmap& bitmap, const PictureLimits& limits) {
  switch (sniffPictureFormat(bytes)) {
    case PictureFormat::Png: {
      PngHeader header;
      // The PNG header is read and checked here, before decodePng allocates anything; decodePng
      // itself receives only maxSide.
      if (!readPngHeader(bytes, header) || !withinLimits(header.width, header.height, limits)) {
        VLOG(L"png refused: %u x %u", header.width, header.height);
        return false;
      }
      return decodePng(bytes, bitmap, limits.maxSide);
    }
    case PictureFormat::Jpeg:
      return decodeJpeg(bytes, bitmap, limits);
    case PictureFormat::Bmp:
      return decodeBmp(bytes, bitmap, limits);
    case PictureFormat::Unknown:
      break;
  }
  VLOG(L"unknown picture format (%zu bytes)", bytes.size());
  return false;
}

}  // namespace image
