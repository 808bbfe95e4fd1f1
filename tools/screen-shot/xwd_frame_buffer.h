// The screen Xvfb keeps in its -fbdir folder ("Xvfb_screen0"): an XWD image,
// a big-endian header, a colour map, then the pixels (32 bits each at depth
// 24, in the server's byte order). Reading it shows every window as the
// screen does, where asking the X server for the root window's picture shows
// 32-bit windows black. Shared by the demo's picture taker and the tests.
#pragma once

#include <cstdint>
#include <string>

class XwdFrameBuffer {
 public:
  // What a pixel reads as when the file cannot give it.
  static constexpr std::uint32_t kNoPixel = 0xFFFFFFFF;

  // Reads the whole file; readable() says whether it could.
  explicit XwdFrameBuffer(const std::string& file);
  // One pixel (0x00RRGGBB) read on its own: the header and four bytes, for
  // polling a screen without reading all of it.
  static std::uint32_t pixelOf(const std::string& file, int x, int y);

  bool readable() const { return bytes_.size() >= kHeaderBytes && header_.bitsPerPixel == 32; }
  // Clips a part of the screen to it (w or h of 0 or less: the whole
  // screen); false when nothing is left.
  bool clip(int& x, int& y, int& w, int& h) const;
  // 0x00RRGGBB; kNoPixel past the file's end.
  std::uint32_t at(int x, int y) const;
  // Writes a clipped part as an RGB PNG; false when a pixel is missing or
  // the file cannot be written.
  bool writePng(const std::string& path, int x, int y, int w, int h) const;

 private:
  static constexpr std::size_t kHeaderBytes = 100;
  struct Header {
    std::uint32_t headerSize = 0, byteOrder = 0, bitsPerPixel = 0, bytesPerLine = 0, colours = 0;
    int width = 0, height = 0;
    std::size_t offsetOf(int x, int y) const;
    std::uint32_t decode(const unsigned char* p) const;
  };
  static Header parseHeader(const std::string& bytes);

  std::string bytes_;
  Header header_;
};
