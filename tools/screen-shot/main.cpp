// screen-shot FRAMEBUFFER OUT.png [X Y W H]
//
// Writes a part of an Xvfb screen (X, Y, W, H; the whole screen without
// them) as a PNG picture. FRAMEBUFFER is the XWD file that Xvfb keeps in its
// -fbdir folder ("Xvfb_screen0"): reading it shows every window as the
// screen does, where asking the X server for the root window's picture shows
// 32-bit windows black. Only 32 bits per pixel (Xvfb's depth 24) are read.
//
// Exit codes: 0 written, 1 the file cannot be read or written, 2 bad
// arguments.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t bigEndian32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

int fail(const char* why) {
  std::fprintf(stderr, "screen-shot: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 7) {
    std::fprintf(stderr, "usage: screen-shot FRAMEBUFFER OUT.png [X Y W H]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 100) return fail("the frame buffer cannot be read");
  // The XWD header: big-endian 32-bit fields, then a colour map, then pixels.
  const std::uint32_t headerSize = bigEndian32(bytes, 0);
  const int width = static_cast<int>(bigEndian32(bytes, 16)), height = static_cast<int>(bigEndian32(bytes, 20));
  const std::uint32_t byteOrder = bigEndian32(bytes, 28), bitsPerPixel = bigEndian32(bytes, 44);
  const std::uint32_t bytesPerLine = bigEndian32(bytes, 48), colours = bigEndian32(bytes, 76);
  if (bitsPerPixel != 32) return fail("only 32 bits per pixel are read");

  int x = 0, y = 0, w = width, h = height;
  if (argc == 7) {
    x = std::max(0, std::atoi(argv[3]));
    y = std::max(0, std::atoi(argv[4]));
    w = std::min(std::atoi(argv[5]), width - x);
    h = std::min(std::atoi(argv[6]), height - y);
  }
  if (w <= 0 || h <= 0) return fail("the part lies outside the screen");

  const std::size_t pixels = headerSize + std::size_t{colours} * 12;
  std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const std::size_t at = pixels + std::size_t(y + row) * bytesPerLine + std::size_t(x + column) * 4;
      if (at + 4 > bytes.size()) return fail("the frame buffer is cut short");
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
      const std::uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24)
                                             : (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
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
  if (!png_image_write_to_file(&image, argv[2], 0, rgb.data(), 0, nullptr)) return fail("the picture cannot be written");
  return 0;
}
