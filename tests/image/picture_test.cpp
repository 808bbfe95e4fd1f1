// The image layer: pictures decoded by their content, hostile files refused
// before they cost memory, cropping, resampling and the image control's band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <jpeglib.h>

#include "ui/image/bitmap_transform.h"
#include "ui/image/cairo_bitmap.h"
#include "ui/image/picture_decoder.h"

namespace {

using image::Bitmap;

// Builds a w x h bitmap whose pixel (x, y) is argbAt(x, y), given as 0xAARRGGBB. Each pixel is
// stored as four bytes R, G, B, A, with rows top to bottom and no padding.
Bitmap bitmapOf(std::uint32_t w, std::uint32_t h, const std::function<std::uint32_t(int, int)>& argbAt) {
  Bitmap b;
  b.width = w;
  b.height = h;
  // The byte count is computed in size_t, so w * h * 4 cannot wrap in 32 bits.
  b.rgba.resize(std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t c = argbAt(int(x), int(y));
      std::uint8_t* p = &b.rgba[(std::size_t{y} * w + x) * 4];
      // Unpacking 0xFF2F80ED gives the bytes 0x2F, 0x80, 0xED and then 0xFF, with alpha taken from
      // the top byte.
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      p[3] = c >> 24;
    }
  return b;
}

// Reverses the packing in bitmapOf, so tests compare a whole pixel as one number. There is no
// bounds check: x and y must lie inside the bitmap.
std::uint32_t at(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = &b.rgba[(std::size_t(y) * b.width + x) * 4];
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Four quadrants: red, green, blue, white.
std::uint32_t quadrants(int x, int y, int w, int h) {
  // The halves use integer division, so in a 16 x 10 picture red covers x 0..7 and y 0..4.
  if (y < h / 2) return x < w / 2 ? 0xFFFF0000 : 0xFF00FF00;
  return x < w / 2 ? 0xFF0000FF : 0xFFFFFFFF;
}

// Encodes the bitmap as a JPEG in memory with libjpeg and returns the file bytes. The alpha byte
// is read as input, but JPEG stores no alpha.
std::string jpegOf(const Bitmap& b, int quality = 95) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest has the library allocate the output buffer and fill in out and size, which is
  // why the buffer is released with free once it has been copied.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = b.width;
  info.image_height = b.height;
  info.input_components = 4;
  // The extended RGBA colour space lets the four-byte rows be passed as they are.
  // jpeg_set_defaults must come after it, because the defaults depend on the input colour space.
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<std::uint8_t*>(&b.rgba[std::size_t{info.next_scanline} * b.width * 4]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), size);
  free(out);
  return bytes;
}

// Writes v as little-endian bytes, as BMP headers need. put32 is two put16 calls, low half first.
// The string must already be long enough.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
  put16(s, at, v & 0xFFFF);
  put16(s, at + 2, v >> 16);
}

// A BMP of `bits` (24: BGR bottom-up; 32: BGRA bit fields top-down;
// 8: a palette of the distinct colours, bottom-up).
std::string bmpOf(const Bitmap& b, int bits) {
  // Only the 32-bit form uses the 108-byte info header, which has room for the four channel masks.
  const bool fields = bits == 32;
  const std::uint32_t header = fields ? 108 : 40;
  std::vector<std::uint32_t> palette;
  if (bits == 8) {
    // The palette holds the distinct RGB values in the order first seen, ignoring alpha. The
    // quadrant pictures give four entries.
    for (std::size_t i = 0; i < b.rgba.size(); i += 4) {
      std::uint32_t c = (b.rgba[i] << 16) | (b.rgba[i + 1] << 8) | b.rgba[i + 2];
      if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
    }
  }
  // Rows are padded to a multiple of four bytes. At 16 pixels wide, 24 bits gives ((384 + 31) /
  // 32) * 4 = 48 bytes and 8 bits gives 16.
  const std::uint32_t stride = ((b.width * bits + 31) / 32) * 4;
  // Pixels follow the 14-byte file header, the info header and the palette. That puts them at 54
  // for 24 bits, at 14 + 40 + 16 = 70 for a four-colour palette, and at 122 for 32 bits.
  const std::uint32_t offset = 14 + header + std::uint32_t(palette.size()) * 4;
  std::string s(offset + stride * b.height, '\0');
  s[0] = 'B';
  s[1] = 'M';
  put32(s, 2, std::uint32_t(s.size()));
  put32(s, 10, offset);
  put32(s, 14, header);
  put32(s, 18, b.width);
  // A negative height marks top-down rows, so only the 32-bit form stores its first row first.
  put32(s, 22, fields ? std::uint32_t(-std::int32_t(b.height)) : b.height);
  put16(s, 26, 1);
  put16(s, 28, bits);
  // Compression 3 means channel masks follow, at offsets 54 to 66. Compression 0 means plain
  // pixels.
  put32(s, 30, fields ? 3 : 0);
  put32(s, 46, std::uint32_t(palette.size()));
  if (fields) {
    put32(s, 54, 0x00FF0000);
    put32(s, 58, 0x0000FF00);
    put32(s, 62, 0x000000FF);
    put32(s, 66, 0xFF000000);
  }
  // Each entry is written as 0x00RRGGBB little-endian, which lays down blue, green, red and then a
  // zero byte.
  for (std::size_t i = 0; i < palette.size(); ++i) put32(s, 14 + header + i * 4, palette[i]);
  for (std::uint32_t y = 0; y < b.height; ++y) {
    const std::uint32_t row = fields ? y : b.height - 1 - y;
    for (std::uint32_t x = 0; x < b.width; ++x) {
      const std::uint8_t* p = &b.rgba[(std::size_t{y} * b.width + x) * 4];
      std::size_t o = offset + std::size_t{row} * stride;
      if (bits == 24) {
        s[o + x * 3] = char(p[2]);
        s[o + x * 3 + 1] = char(p[1]);
        s[o + x * 3 + 2] = char(p[0]);
      } else if (bits == 32) {
        put32(s, o + x * 4, (std::uint32_t{p[3]} << 24) | (p[0] << 16) | (p[1] << 8) | p[2]);
      } else {
        std::uint32_t c = (p[0] << 16) | (p[1] << 8) | p[2];
        // The index is the colour's position in the palette. It is always found, because the
        // palette was built from these same pixels.
        s[o + x] = char(std::find(palette.begin(), palette.end(), c) - palette.begin());
      }
    }
  }
  return s;
}

// Encodes one 16 x 10 quadrant picture five ways. Sniffing must name each format from its bytes,
// and decoding must restore the size and each quadrant's colour: exactly, or within 40 per channel
// for JPEG.
TEST(PictureDecoder, FormatsAreRecognisedByContentAndDecodeToTheSamePixels) {
  const Bitmap source = bitmapOf(16, 10, [](int x, int y) { return quadrants(x, y, 16, 10); });
  std::string png;
  ASSERT_TRUE(image::encodePng(source, png));
  struct Case {
    const char* what;
    std::string bytes;
    image::PictureFormat format;
    int tolerance;
  };
  const std::vector<Case> cases = {
      {"png", png, image::PictureFormat::Png, 0},
      {"jpeg", jpegOf(source), image::PictureFormat::Jpeg, 40},
      {"bmp 24 bits", bmpOf(source, 24), image::PictureFormat::Bmp, 0},
      {"bmp 32 bits with an alpha mask, top-down", bmpOf(source, 32), image::PictureFormat::Bmp, 0},
      {"bmp 8-bit palette", bmpOf(source, 8), image::PictureFormat::Bmp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(image::sniffPictureFormat(c.bytes), c.format);
    Bitmap decoded;
    ASSERT_TRUE(image::decodePicture(c.bytes, decoded));
    ASSERT_EQ(decoded.width, 16u);
    ASSERT_EQ(decoded.height, 10u);
    // There is one point per quadrant, kept away from the boundaries at x 8 and y 5, so JPEG's
    // blurring across edges stays out of the comparison.
    for (auto [x, y] : {std::pair{2, 2}, {13, 2}, {2, 8}, {13, 8}}) {
      const std::uint32_t want = at(source, x, y), got = at(decoded, x, y);
      for (int shift : {0, 8, 16, 24}) {
        EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), c.tolerance) << x << "," << y;
      }
    }
  }
}

TEST(PictureDecoder, HostileFilesAreRefusedCleanly) {
  const Bitmap source = bitmapOf(16, 10, [](int x, int y) { return quadrants(x, y, 16, 10); });
  // The JPEG is large enough that cutting it lands inside its scan data.
  const Bitmap noisy = bitmapOf(128, 128, [](int x, int y) { return 0xFF000000u | ((x * 37 + y * 91) % 256) << 16 | ((x * y) % 256) << 8 | ((x ^ y) & 0xFF); });
  std::string png, jpeg = jpegOf(noisy), bmp = bmpOf(source, 24);
  image::encodePng(source, png);

  std::string pngBomb = png;  // IHDR: 100,000 x 100,000
  // After the 8-byte signature come the IHDR chunk's length and type, so width and height sit at
  // offsets 16 and 20 as big-endian 32-bit values.
  pngBomb.replace(16, 8, std::string("\x00\x01\x86\xA0\x00\x01\x86\xA0", 8));
  std::string pngLying = png;  // IHDR says 64 x 64; the data holds 16 x 10
  pngLying.replace(16, 8, std::string("\x00\x00\x00\x40\x00\x00\x00\x40", 8));
  std::string jpegBomb = jpeg;  // SOF0: 65,000 x 65,000
  // The search starts at 2 to skip the start-of-image marker. The SOF0 marker is followed by a
  // 2-byte length and a 1-byte precision, so sof + 5 is the height, followed by the width.
  const std::size_t sof = jpeg.find("\xFF\xC0", 2);
  ASSERT_NE(sof, std::string::npos);
  jpegBomb.replace(sof + 5, 4, std::string("\xFD\xE8\xFD\xE8", 4));
  std::string bmpBomb = bmp;
  // Width and height at offsets 18 and 22 become 100000 each, ten billion pixels, while the file
  // still holds only its original pixel bytes.
  put32(bmpBomb, 18, 100000);
  put32(bmpBomb, 22, 100000);
  std::string bmpLying = bmp;  // pixels said to start beyond the end
  // Offset 10 holds where the pixel data starts. 1 << 30 lies far past the end of this small file.
  put32(bmpLying, 10, 1u << 30);
  std::string bmpNegativeWidth = bmp;
  put32(bmpNegativeWidth, 18, std::uint32_t(-16));
  std::string bmpRle = bmp;
  // Offset 30 is the compression field, and 1 selects a run-length scheme, which decodePicture is
  // expected to refuse.
  put32(bmpRle, 30, 1);

  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"not a picture", "GIF89a....................................."},
      {"png bomb", pngBomb},
      {"png with a lying header", pngLying},
      {"png cut in half", png.substr(0, png.size() / 2)},
      {"png signature only", png.substr(0, 8)},
      {"jpeg bomb", jpegBomb},
      {"jpeg cut short", jpeg.substr(0, jpeg.size() * 2 / 3)},
      {"jpeg header only", jpeg.substr(0, 20)},
      {"bmp bomb", bmpBomb},
      {"bmp with its pixels beyond the file", bmpLying},
      {"bmp cut short", bmp.substr(0, bmp.size() - 10)},
      {"bmp with a negative width", bmpNegativeWidth},
      {"bmp run-length compressed", bmpRle},
      {"bmp header only", bmp.substr(0, 20)},
  };
  // The limits count total pixels as well as sides.
  EXPECT_FALSE(image::withinLimits(16000, 16000, {}));
  // 16000 x 16000 is 256 million pixels and is refused; 16000 x 2000 is 32 million and passes,
  // with the same long side. A zero side is refused outright.
  EXPECT_TRUE(image::withinLimits(16000, 2000, {}));
  EXPECT_FALSE(image::withinLimits(0, 10, {}));
  for (const auto& [what, bytes] : cases) {
    Bitmap out;
    // The width of 7 is a marker: a refused decode must leave the output exactly as it was.
    out.width = 7;
    EXPECT_FALSE(image::decodePicture(bytes, out)) << what;
    EXPECT_EQ(out.width, 7u) << what << ": the output is untouched";
  }
}

// For a taller picture, the band keeps the picture's full width and takes a centred strip with the
// control's aspect ratio. For 101 x 300 into 50 x 100, the height is 100 * 101 / 50 = 202 and y is
// (300 - 202) / 2 = 49. A zero control side gives an empty band.
TEST(BitmapTransform, TheBandOfAControlCentresVertically) {
  struct Case {
    std::uint32_t pw, ph, cw, ch;
    image::PixelRect band;
  };
  const std::vector<Case> cases = {
      {200, 100, 96, 96, {0, 0, 200, 100}},      // wider picture: all of its height
      {100, 300, 100, 100, {0, 100, 100, 100}},  // taller picture: the middle third
      {640, 400, 640, 400, {0, 0, 640, 400}},
      {101, 300, 50, 100, {0, 49, 101, 202}},    // 100 * 101 / 50 = 202 (integer arithmetic)
      {100, 100, 0, 50, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    image::PixelRect r = image::centredBand(c.pw, c.ph, c.cw, c.ch);
    EXPECT_EQ(r.x, c.band.x);
    EXPECT_EQ(r.y, c.band.y) << c.pw << "x" << c.ph;
    EXPECT_EQ(r.width, c.band.width);
    EXPECT_EQ(r.height, c.band.height);
  }
}

// In the 20 x 20 picture the area from (10, 10) is the white quadrant. An area reaching x 23, past
// the width of 20, is refused, as is a zero-width area.
TEST(BitmapTransform, CropKeepsPixelsAndRefusesAreasOutside) {
  const Bitmap source = bitmapOf(20, 20, [](int x, int y) { return quadrants(x, y, 20, 20); });
  Bitmap part;
  ASSERT_TRUE(image::crop(source, {10, 10, 5, 4}, part));
  EXPECT_EQ(part.width, 5u);
  EXPECT_EQ(at(part, 0, 0), 0xFFFFFFFFu);
  EXPECT_FALSE(image::crop(source, {18, 0, 5, 5}, part));
  EXPECT_FALSE(image::crop(source, {0, 0, 0, 5}, part));
}

TEST(BitmapTransform, ResamplingFiltersInsteadOfPickingPixels) {
  // A one-pixel checkerboard shrunk 4:1 is even grey with a filter;
  // picking pixels would give black or white.
  const Bitmap checker = bitmapOf(64, 64, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000; });
  Bitmap small;
  ASSERT_TRUE(image::resample(checker, 16, 16, small));
  // Samples every fifth pixel from 0 to 15 and reads the blue byte, which for black and white
  // equals the grey level. 128 within 20 means the pixels were averaged.
  for (int y = 0; y < 16; y += 5) {
    for (int x = 0; x < 16; x += 5) EXPECT_NEAR(int(at(small, x, y) & 0xFF), 128, 20) << x << "," << y;
  }
  // A solid picture stays solid up to its edges (no darkened border).
  const Bitmap solid = bitmapOf(7, 5, [](int, int) { return 0xFF2F80EDu; });
  Bitmap big;
  // 7 x 5 to 33 x 21 is not a whole multiple. The corners (0, 0) and (32, 20) are where weighting
  // in pixels from outside the picture would change the colour.
  ASSERT_TRUE(image::resample(solid, 33, 21, big));
  for (auto [x, y] : {std::pair{0, 0}, {32, 20}, {16, 10}}) EXPECT_EQ(at(big, x, y), 0xFF2F80EDu);
  EXPECT_FALSE(image::resample(solid, 0, 10, big));
}

TEST(BitmapTransform, FittingAPictureToAControlTakesItsCentreBand) {
  // Top third red, middle third green, bottom third blue; a square control
  // of a 3:1 tall picture shows only the green middle.
  const Bitmap tall = bitmapOf(30, 90, [](int, int y) { return y < 30 ? 0xFFFF0000u : y < 60 ? 0xFF00FF00u : 0xFF0000FFu; });
  Bitmap fitted;
  // The centred band of a 30 x 90 picture for a 96 x 96 control is 30 x 30 from y 30, exactly the
  // green third, which is then enlarged.
  ASSERT_TRUE(image::fitToControl(tall, 96, 96, fitted));
  EXPECT_EQ(fitted.width, 96u);
  EXPECT_EQ(fitted.height, 96u);
  // Rows 2 and 93 lie near the edges, where a filter reaching past the band would pull in red or
  // blue.
  EXPECT_EQ(at(fitted, 48, 2), 0xFF00FF00u);
  EXPECT_EQ(at(fitted, 48, 93), 0xFF00FF00u);
}

TEST(CairoBitmap, DrawingABitmapPutsItsPixelsIntoTheContext) {
  const Bitmap source = bitmapOf(4, 4, [](int x, int y) { return quadrants(x, y, 4, 4); });
  // The 20 x 20 surface starts fully transparent. The 4 x 4 bitmap is drawn at (2, 2) and scaled
  // to 16 x 16, covering pixels 2 to 17.
  image::CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20));
  cairo_t* cr = cairo_create(target.get());
  image::drawBitmap(cr, source, 2, 2, 16, 16);
  cairo_destroy(cr);
  Bitmap out;
  ASSERT_TRUE(image::fromCairoSurface(target.get(), out));
  // (0, 0) lies outside the drawn square and stays 0. (4, 4) falls in red and (15, 15) in white.
  EXPECT_EQ(at(out, 0, 0), 0u);
  EXPECT_EQ(at(out, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(at(out, 15, 15), 0xFFFFFFFFu);
  // Translucent pixels come back with their straight colour.
  const Bitmap half = bitmapOf(1, 1, [](int, int) { return 0x80FF0000u; });
  image::CairoSurface s = image::toCairoSurface(half);
  ASSERT_TRUE(image::fromCairoSurface(s.get(), out));
  // Cairo's ARGB32 format stores premultiplied colour. Getting exactly 0x80FF0000 back shows the
  // round trip undoes that in both directions.
  EXPECT_EQ(at(out, 0, 0), 0x80FF0000u);
}

}  // namespace
