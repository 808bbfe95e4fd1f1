// An Xvfb of a test's own: it picks a free display number itself
// (-displayfd), keeps its screen in a file (-fbdir) that screenshots read,
// and ends with the object. Tests hand `environment()` to the programs they
// start so that nothing uses the caller's display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vireo::testing {

class XvfbServer {
 public:
  explicit XvfbServer(int width = 1024, int height = 768);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool started() const { return display_ >= 0; }
  std::string display() const { return std::string(":").append(std::to_string(display_)); }
  // DISPLAY of this server, no Wayland, no session bus or accessibility
  // bridge to look for.
  std::vector<std::string> environment() const;

  // 0x00RRGGBB of a screen pixel, from the frame buffer file.
  std::uint32_t pixel(int x, int y) const;
  // The pixels (0x00RRGGBB, row by row) of a part of the screen, clipped to
  // it; empty when the frame buffer cannot be read.
  std::vector<std::uint32_t> pixels(int x, int y, int w, int h) const;
  // Writes the screen (or the part of it from x, y of width w and height h;
  // 0 for the whole) to a PNG file, creating its folder. False on failure.
  bool screenshot(const std::string& path, int x = 0, int y = 0, int w = 0, int h = 0) const;

 private:
  int pid_ = -1;
  int display_ = -1;
  std::string folder_;
};

// Runs a program with the environment and returns its standard output
// (empty on failure or after 10 s).
std::string outputOf(std::vector<std::string> argv, const std::vector<std::string>& environment);

}  // namespace vireo::testing
