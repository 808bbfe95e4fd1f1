// screen-shot FRAMEBUFFER OUT.png [X Y W H]
//
// Writes a part of an Xvfb screen (X, Y, W, H; the whole screen without
// them) as a PNG picture. FRAMEBUFFER is the XWD file that Xvfb keeps in its
// -fbdir folder ("Xvfb_screen0"); see xwd_frame_buffer.h.
//
// Exit codes: 0 written, 1 the file cannot be read or written, 2 bad
// arguments.
#include <cstdio>
#include <cstdlib>

#include "xwd_frame_buffer.h"

namespace {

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
  const XwdFrameBuffer frame(argv[1]);
  if (!frame.readable()) return fail("the frame buffer cannot be read (only 32 bits per pixel are)");
  int x = 0, y = 0, w = 0, h = 0;
  if (argc == 7) {
    x = std::atoi(argv[3]);
    y = std::atoi(argv[4]);
    w = std::atoi(argv[5]);
    h = std::atoi(argv[6]);
    if (w <= 0 || h <= 0) return fail("the part lies outside the screen");
  }
  if (!frame.clip(x, y, w, h)) return fail("the part lies outside the screen");
  if (!frame.writePng(argv[2], x, y, w, h)) return fail("the picture cannot be written (or the frame buffer is cut short)");
  return 0;
}
