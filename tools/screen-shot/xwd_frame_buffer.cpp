/*
 * Reads an Xvfb XWD frame buffer and turns single pixels, or a clipped rectangle of them, into RGB
 * values or an RGB PNG. The constructor loads the whole file and parses a header from its first
 * 100 bytes; clip, at and writePng then work on that copy, with writePng calling at for every
 * pixel. pixelOf parses its own header from a fresh stream and reads only four bytes.
 * Header::offsetOf skips the header and 12 bytes per colour-map entry, and decode masks off the
 * top byte.
 */
#include "xwd_frame_buffer.h"

#include <png.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Casting each char through uint8_t prevents sign extension; there is no bounds check, so the
// caller must supply at least at + 4 bytes. For example, bytes 00 00 01 00 give 256.
std::uint32_t bigEndian32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

}  // namespace

// The last field read ends at byte 80, within the 100 bytes both callers guarantee.
XwdFrameBuffer::Header XwdFrameBuffer::parseHeader(const std::string& bytes) {
  Header h;
  h.headerSize = bigEndian32(bytes, 0);
  h.width = static_cast<int>(bigEndian32(bytes, 16));
  h.height = static_cast<int>(bigEndian32(bytes, 20));
  h.byteOrder = bigEndian32(bytes, 28);
  h.bitsPerPixel = bigEndian32(bytes, 44);
  h.bytesPerLine = bigEndian32(bytes, 48);
  h.colours = bigEndian32(bytes, 76);
  return h;
}

std::size_t XwdFrameBuffer::Header::offsetOf(int x, int y) const {
  // Example: headerSize 104, colours 0, bytesPerLine 2560, (3, 2) gives 104 + 5120 + 12 = 5236.
  return headerSize + std::size_t{colours} * 12 + std::size_t(y) * bytesPerLine + std::size_t(x) * 4;
}

std::uint32_t XwdFrameBuffer::Header::decode(const unsigned char* p) const {
  // A byteOrder of 0 reads the least significant byte first, and any other value reads the most
  // significant first.
  const std::uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24)
                                         : (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
  // Because the top byte is dropped, a decoded pixel can never equal kNoPixel.
  return v & 0xFFFFFF;
}

XwdFrameBuffer::XwdFrameBuffer(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  bytes_.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A shorter file leaves the header at zero, so readable() is false.
  if (bytes_.size() >= kHeaderBytes) header_ = parseHeader(bytes_);
}

std::uint32_t XwdFrameBuffer::pixelOf(const std::string& file, int x, int y) {
  std::ifstream in(file, std::ios::binary);
  std::string first(kHeaderBytes, '\0');
  if (!in.read(first.data(), kHeaderBytes)) return kNoPixel;
  const Header h = parseHeader(first);
  if (x < 0 || y < 0 || x >= h.width || y >= h.height || h.bitsPerPixel != 32) return kNoPixel;
  in.seekg(static_cast<std::streamoff>(h.offsetOf(x, y)));
  unsigned char p[4];
  if (!in.read(reinterpret_cast<char*>(p), 4)) return kNoPixel;
  return h.decode(p);
}

bool XwdFrameBuffer::clip(int& x, int& y, int& w, int& h) const {
  if (w <= 0 || h <= 0) {
    x = y = 0;
    w = header_.width;
    h = header_.height;
  }
  // Example: x = -10 with w = 50 gives x = 0 and w = 40.
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  // Example: a width of 640 with x = 600 and w = 100 gives w = 40.
  w = std::min(w, header_.width - x);
  h = std::min(h, header_.height - y);
  return w > 0 && h > 0;
}

std::uint32_t XwdFrameBuffer::at(int x, int y) const {
  const std::size_t offset = header_.offsetOf(x, y);
  // A file cut short yields kNoPixel, which makes writePng return false.
  if (offset + 4 > bytes_.size()) return kNoPixel;
  return header_.decode(reinterpret_cast<const unsigned char*>(bytes_.data() + offset));
}

bool XwdFrameBuffer::writePng(const std::string& path, int x, int y, int w, int h) const {
  // Pixels are stored row by row from the top, three bytes each, in R, G, B order.
  std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const std::uint32_t v = at(x + column, y + row);
      if (v == kNoPixel) return false;
      unsigned char* out = &rgb[(std::size_t(row) * w + column) * 3];
      out[0] = (v >> 16) & 0xFF;
      out[1] = (v >> 8) & 0xFF;
      out[2] = v & 0xFF;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 lets libpng derive the stride from the width and format; a nonzero return
  // means the file was written.
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
