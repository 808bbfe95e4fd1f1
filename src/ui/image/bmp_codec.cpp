/*
 * Decodes an uncompressed or bit-field BMP into top-down RGBA. readHeader pulls the sizes, pixel
 * format and channel masks out of the file and info headers. decodeBmp checks them against the
 * limits and the file length, builds the palette when there is one, and converts each row into the
 * output. Palette pixels go through the colour table, 24-bit pixels are read as blue, green, red,
 * and 16- and 32-bit pixels go through Channel masks, with defaults filled in when the file gives
 * none.
 */
#include "ui/image/bmp_codec.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "utility/log.h"

namespace image {
namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Little-endian reads with no bounds checks; readHeader and decodeBmp check each offset against
// the data size before reading.
std::uint32_t le16(std::string_view b, std::size_t at) {
  return std::uint32_t{static_cast<std::uint8_t>(b[at])} |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 8);
}
std::uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// One channel out of a bit-field mask, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    // The lowest set bit gives the shift, and the number of set bits gives the field's width.
    shift = std::countr_zero(m);
    bits = std::popcount(m);
  }
  std::uint8_t take(std::uint32_t pixel, std::uint8_t absent) const {
    if (!mask) return absent;
    std::uint32_t v = (pixel & mask) >> shift;
    std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    // Scales to 0..255 with rounding: a 5-bit value of 16 gives (16 * 255 + 15) / 31 = 132, and 31
    // gives 255.
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
  }
};

struct Header {
  std::uint32_t pixelOffset = 0;
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down
  std::uint32_t bitCount = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t paletteCount = 0;
  Channel red, green, blue, alpha;
};

bool readHeader(std::string_view b, Header& h) {
  if (b.size() < 14 + 12) return false;
  h.pixelOffset = le32(b, 10);
  h.headerSize = le32(b, 14);
  if (h.headerSize == 12) {  // OS/2 core header
    h.width = le16(b, 18);
    // The core header stores 16-bit sizes and no compression field, so compression stays kRgb.
    h.height = static_cast<std::int16_t>(le16(b, 20));
    h.bitCount = le16(b, 24);
    return true;
  }
  if (h.headerSize < 40 || 14 + std::uint64_t{h.headerSize} > b.size()) return false;
  h.width = static_cast<std::int32_t>(le32(b, 18));
  h.height = static_cast<std::int32_t>(le32(b, 22));
  h.bitCount = le16(b, 28);
  h.compression = le32(b, 30);
  h.paletteCount = le32(b, 46);
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    // Masks follow a 40-byte header, or sit inside the larger ones.
    std::size_t at = 14 + 40;
    // This check is needed because a 40-byte header ends at byte 54, before the masks.
    if (at + 12 > b.size()) return false;
    h.red = Channel(le32(b, at));
    h.green = Channel(le32(b, at + 4));
    h.blue = Channel(le32(b, at + 8));
    // The alpha mask is read only from a header large enough to hold it or for the alpha
    // bit-fields kind; otherwise alpha has no mask and reads as 255.
    if ((h.headerSize >= 56 || h.compression == kAlphaBitFields) && at + 16 <= b.size()) {
      h.alpha = Channel(le32(b, at + 12));
    }
  }
  return true;
}

}  // namespace

bool decodeBmp(std::string_view b, Bitmap& bitmap, const PictureLimits& limits) {
  Header h;
  if (!readHeader(b, h)) {
    VLOG(L"bmp header broken (%zu bytes)", b.size());
    return false;
  }
  const std::uint64_t width = h.width < 0 ? 0 : static_cast<std::uint64_t>(h.width);
  const bool topDown = h.height < 0;
  // A negative height marks top-down rows; a negative width becomes 0.
  const std::uint64_t height = topDown ? static_cast<std::uint64_t>(-h.height) : static_cast<std::uint64_t>(h.height);
  if (!withinLimits(width, height, limits)) {
    VLOG(L"bmp size %lld x %lld refused", static_cast<long long>(h.width), static_cast<long long>(h.height));
    return false;
  }
  const std::uint32_t bits = h.bitCount;
  const bool palette = bits == 1 || bits == 4 || bits == 8;
  const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
  if (!(palette || bits == 16 || bits == 24 || bits == 32) || !(h.compression == kRgb || fields) ||
      (fields && bits != 16 && bits != 32)) {
    VLOG(L"bmp kind refused: %u bits, compression %u", bits, h.compression);
    return false;
  }
  // Plain 16-bit pixels are 5-5-5, and plain 32-bit ones are blue, green, red and an unused byte,
  // so alpha keeps no mask.
  if (!fields && bits == 16) {  // 5-5-5
    h.red = Channel(0x7C00);
    h.green = Channel(0x03E0);
    h.blue = Channel(0x001F);
  }
  if (!fields && bits == 32) {
    h.red = Channel(0x00FF0000);
    h.green = Channel(0x0000FF00);
    h.blue = Channel(0x000000FF);
  }

  // The palette: entries of 4 bytes (3 in the core header) after the header.
  std::vector<std::uint32_t> colours;
  if (palette) {
    const std::uint32_t entrySize = h.headerSize == 12 ? 3 : 4;
    // A count of 0 means the full table for the depth, for example 256 for 8 bits; larger counts
    // are capped to that size.
    std::uint64_t count = h.paletteCount ? h.paletteCount : (1u << bits);
    if (count > (1u << bits)) count = 1u << bits;
    const std::uint64_t at = 14 + std::uint64_t{h.headerSize};
    if (at + count * entrySize > b.size()) {
      VLOG(L"bmp palette beyond the file");
      return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t e = at + i * entrySize;  // blue, green, red
      colours.push_back(le16(b, e) | (std::uint32_t{static_cast<std::uint8_t>(b[e + 2])} << 16));
    }
  }

  // Rows are padded to 4 bytes: 3 pixels at 24 bits need 9 bytes and take 12.
  const std::uint64_t stride = ((width * bits + 31) / 32) * 4;
  // The check is written as a subtraction so the sum cannot overflow.
  if (h.pixelOffset > b.size() || stride * height > b.size() - h.pixelOffset) {
    VLOG(L"bmp pixel data beyond the file (truncated?)");
    return false;
  }

  std::vector<std::uint8_t> out(width * height * 4);
  bool anyAlpha = false;
  for (std::uint64_t y = 0; y < height; ++y) {
    // Without a negative height, the file stores the bottom row first, so output row 0 reads the
    // last stored row.
    const std::uint64_t sourceRow = topDown ? y : height - 1 - y;
    const auto* row = reinterpret_cast<const std::uint8_t*>(b.data()) + h.pixelOffset + sourceRow * stride;
    std::uint8_t* target = out.data() + y * width * 4;
    for (std::uint64_t x = 0; x < width; ++x, target += 4) {
      std::uint8_t r, g, bl, a = 255;
      if (palette) {
        std::uint32_t index;
        // Depth 4 puts the even pixel in the high nibble; depth 1 puts the first pixel in the top
        // bit.
        if (bits == 8) index = row[x];
        else if (bits == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        else index = (row[x / 8] >> (7 - x % 8)) & 1;
        // Indices past the palette read as black.
        std::uint32_t c = index < colours.size() ? colours[index] : 0;
        bl = c & 0xFF;
        g = (c >> 8) & 0xFF;
        r = (c >> 16) & 0xFF;
      } else if (bits == 24) {
        bl = row[x * 3];
        g = row[x * 3 + 1];
        r = row[x * 3 + 2];
      } else {
        std::uint32_t pixel = bits == 16 ? (row[x * 2] | (row[x * 2 + 1] << 8))
                                         : (std::uint32_t{row[x * 4]} | (std::uint32_t{row[x * 4 + 1]} << 8) |
                                            (std::uint32_t{row[x * 4 + 2]} << 16) |
                                            (std::uint32_t{row[x * 4 + 3]} << 24));
        r = h.red.take(pixel, 0);
        g = h.green.take(pixel, 0);
        bl = h.blue.take(pixel, 0);
        a = h.alpha.take(pixel, 255);
        // A pixel counts only when a mask exists and gives a nonzero alpha.
        if (h.alpha.mask && a != 0) anyAlpha = true;
      }
      target[0] = r;
      target[1] = g;
      target[2] = bl;
      target[3] = a;
    }
  }
  // An alpha mask that is zero everywhere is a writer that left it unused:
  // such a picture is meant opaque, not invisible.
  if (h.alpha.mask && !anyAlpha) {
    for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
  }
  bitmap.width = static_cast<std::uint32_t>(width);
  bitmap.height = static_cast<std::uint32_t>(height);
  bitmap.rgba = std::move(out);
  return true;
}

}  // namespace image
