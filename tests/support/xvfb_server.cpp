#include "support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <png.h>

#include "ipc/child_process.h"

extern char** environ;

namespace vireo::testing {
namespace {

std::uint32_t bigEndian32(const std::string& b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint8_t(b[at + 3]);
}

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  char pattern[] = "/tmp/vireo-xvfb-XXXXXX";
  if (!mkdtemp(pattern)) return;
  folder_ = pattern;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
  // A copy without close-on-exec is the one Xvfb inherits.
  const int inherited = dup(pipeFds[1]);
  const std::string fd = std::to_string(inherited);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv = {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", screen, "-fbdir", folder_,
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  close(inherited);
  close(pipeFds[1]);
  std::string number;
  pollfd p{pipeFds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(pipeFds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number.push_back(c);
  }
  close(pipeFds[0]);
  if (!number.empty()) display_ = std::atoi(number.c_str());
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::vector<std::string> XvfbServer::environment() const {
  return {"DISPLAY=" + display(), "WAYLAND_DISPLAY=", "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
          "DBUS_SESSION_BUS_ADDRESS=disabled:", "GDK_BACKEND=x11"};
}

std::uint32_t XvfbServer::pixel(int x, int y) const {
  // The frame buffer file is an XWD image: a big-endian header, a colour map,
  // then the pixels (32 bits each at depth 24, in the server's byte order).
  std::ifstream in(folder_ + "/Xvfb_screen0", std::ios::binary);
  std::string header(100, '\0');
  if (!in.read(header.data(), 100)) return 0xFFFFFFFF;
  const std::uint32_t headerSize = bigEndian32(header, 0);
  const std::uint32_t width = bigEndian32(header, 16), height = bigEndian32(header, 20);
  const std::uint32_t byteOrder = bigEndian32(header, 28), bitsPerPixel = bigEndian32(header, 44);
  const std::uint32_t bytesPerLine = bigEndian32(header, 48), colours = bigEndian32(header, 76);
  if (x < 0 || y < 0 || std::uint32_t(x) >= width || std::uint32_t(y) >= height || bitsPerPixel != 32) return 0xFFFFFFFF;
  in.seekg(headerSize + colours * 12 + std::uint64_t(y) * bytesPerLine + std::uint64_t(x) * 4);
  unsigned char p[4];
  if (!in.read(reinterpret_cast<char*>(p), 4)) return 0xFFFFFFFF;
  const std::uint32_t value = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24)
                                             : (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
  return value & 0xFFFFFF;
}

namespace {

// The frame buffer file: an XWD image, a big-endian header, a colour map,
// then the pixels (32 bits each at depth 24, in the server's byte order).
struct FrameBuffer {
  std::string bytes;
  std::uint32_t headerSize = 0, byteOrder = 0, bitsPerPixel = 0, bytesPerLine = 0, colours = 0;
  int width = 0, height = 0;

  explicit FrameBuffer(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 100) return;
    headerSize = bigEndian32(bytes, 0);
    width = static_cast<int>(bigEndian32(bytes, 16));
    height = static_cast<int>(bigEndian32(bytes, 20));
    byteOrder = bigEndian32(bytes, 28);
    bitsPerPixel = bigEndian32(bytes, 44);
    bytesPerLine = bigEndian32(bytes, 48);
    colours = bigEndian32(bytes, 76);
  }
  bool readable() const { return bytes.size() >= 100 && bitsPerPixel == 32; }

  // Clips a part of the screen to it; false when nothing is left.
  bool clip(int& x, int& y, int& w, int& h) const {
    if (w <= 0 || h <= 0) {
      x = y = 0;
      w = width;
      h = height;
    }
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = std::min(w, width - x);
    h = std::min(h, height - y);
    return w > 0 && h > 0;
  }

  // 0x00RRGGBB; 0xFFFFFFFF past the file's end.
  std::uint32_t at(int x, int y) const {
    const std::size_t offset = headerSize + std::size_t{colours} * 12 + std::size_t(y) * bytesPerLine + std::size_t(x) * 4;
    if (offset + 4 > bytes.size()) return 0xFFFFFFFF;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    const std::uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24)
                                           : (std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
    return v & 0xFFFFFF;
  }
};

}  // namespace

std::vector<std::uint32_t> XvfbServer::pixels(int x, int y, int w, int h) const {
  const FrameBuffer frame(folder_ + "/Xvfb_screen0");
  std::vector<std::uint32_t> out;
  if (!frame.readable() || !frame.clip(x, y, w, h)) return out;
  out.reserve(std::size_t(w) * h);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) out.push_back(frame.at(x + column, y + row));
  }
  return out;
}

bool XvfbServer::screenshot(const std::string& path, int x, int y, int w, int h) const {
  const FrameBuffer frame(folder_ + "/Xvfb_screen0");
  if (!frame.readable() || !frame.clip(x, y, w, h)) return false;
  std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const std::uint32_t v = frame.at(x + column, y + row);
      if (v == 0xFFFFFFFF) return false;
      unsigned char* out = &rgb[(std::size_t(row) * w + column) * 3];
      out[0] = (v >> 16) & 0xFF;
      out[1] = (v >> 8) & 0xFF;
      out[2] = v & 0xFF;
    }
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::string outputOf(std::vector<std::string> argv, const std::vector<std::string>& environment) {
  ChildProcess child(std::move(argv), environment);
  std::string out;
  while (auto line = child.readLine(10000)) out += *line + "\n";
  child.wait(5000);
  return out;
}

}  // namespace vireo::testing
