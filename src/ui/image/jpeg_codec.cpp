#include "ui/image/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include "utility/log.h"

namespace image {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
  int warnings;
};

[[noreturn]] void onFatalError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->escape, 1);
}

// Level -1 is a warning: data libjpeg had to invent. Trace levels are quiet.
void onMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  if (level < 0 && errors->warnings++ == 0) (*info->err->format_message)(info, errors->message);
}

// The decoding itself, kept free of objects with destructors because a
// libjpeg error leaves it through longjmp. `pixels` is allocated by the caller
// once the header is known (through the callback).
struct Decoding {
  jpeg_decompress_struct info;
  ErrorManager errors;
};

bool readHeader(Decoding& d, std::string_view bytes) {
  if (setjmp(d.errors.escape)) return false;
  jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d.info, TRUE);
  return true;
}

bool readPixels(Decoding& d, unsigned char* pixels, std::size_t stride) {
  if (setjmp(d.errors.escape)) return false;
  d.info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&d.info);
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = pixels + std::size_t{d.info.output_scanline} * stride;
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

}  // namespace

bool decodeJpeg(std::string_view bytes, Bitmap& bitmap, const PictureLimits& limits) {
  Decoding d{};
  d.info.err = jpeg_std_error(&d.errors.base);
  d.errors.base.error_exit = onFatalError;
  d.errors.base.emit_message = onMessage;
  jpeg_create_decompress(&d.info);
  // Bounds libjpeg's own work memory (progressive pictures keep coefficients).
  d.info.mem->max_memory_to_use = 512L * 1024 * 1024;

  bool ok = readHeader(d, bytes);
  if (ok && !withinLimits(d.info.image_width, d.info.image_height, limits)) {
    VLOG(L"jpeg size %u x %u refused", d.info.image_width, d.info.image_height);
    jpeg_destroy_decompress(&d.info);
    return false;
  }
  std::vector<std::uint8_t> pixels;
  if (ok) {
    pixels.resize(std::size_t{d.info.image_width} * d.info.image_height * 4);
    ok = readPixels(d, pixels.data(), std::size_t{d.info.image_width} * 4);
  }
  if (ok && d.errors.warnings > 0) {
    VLOG(L"jpeg refused: %hs", d.errors.message);
    ok = false;
  } else if (!ok) {
    VLOG(L"jpeg decoding failed: %hs", d.errors.message);
  }
  jpeg_destroy_decompress(&d.info);
  if (!ok) return false;
  bitmap.width = d.info.image_width;
  bitmap.height = d.info.image_height;
  bitmap.rgba = std::move(pixels);
  return true;
}

}  // namespace image
