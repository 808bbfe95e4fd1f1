/*
 * Starts a private Xvfb that picks its own display number and writes it back through a pipe. The
 * server keeps its screen in a frame-buffer file, which the pixel and screenshot calls read. The
 * destructor stops the server and removes that folder. outputOf runs a helper program and collects
 * its standard output.
 */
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
#include <thread>
#include <vector>

#include "ipc/child_process.h"
#include "xwd_frame_buffer.h"

extern char** environ;

namespace vireo::testing {

XvfbServer::XvfbServer(int width, int height) {
  char pattern[] = "/tmp/vireo-xvfb-XXXXXX";
  // On any setup failure the constructor returns early with display_ still -1, so started()
  // reports false.
  if (!mkdtemp(pattern)) return;
  folder_ = pattern;
  int pipeFds[2];
  // Both pipe ends are close-on-exec, so the spawned Xvfb holds only the dup made below.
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
  // The parent closes its write ends so that, if Xvfb exits without writing, read sees end of file
  // and the loop stops instead of waiting out the deadline.
  close(inherited);
  close(pipeFds[1]);
  std::string number;
  pollfd p{pipeFds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // Xvfb writes the display number followed by a newline, so "1\n" yields display_ 1. The loop
  // polls in 100 ms steps and ends at the newline, at end of file, or after 15 s; after a failed
  // spawn pid_ is -1 and it never runs.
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
    // Waiting reaps the server before its frame-buffer folder is removed.
    waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::vector<std::string> XvfbServer::environment() const {
  // WAYLAND_DISPLAY is emptied and GDK_BACKEND is set to x11, so toolkit clients connect to this X
  // server.
  return {"DISPLAY=" + display(), "WAYLAND_DISPLAY=", "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
          "DBUS_SESSION_BUS_ADDRESS=disabled:", "GDK_BACKEND=x11"};
}

std::uint32_t XvfbServer::pixel(int x, int y) const {
  return XwdFrameBuffer::pixelOf(folder_ + "/Xvfb_screen0", x, y);
}

std::vector<std::uint32_t> XvfbServer::pixels(int x, int y, int w, int h) const {
  const XwdFrameBuffer frame(folder_ + "/Xvfb_screen0");
  std::vector<std::uint32_t> out;
  if (!frame.readable() || !frame.clip(x, y, w, h)) return out;
  // Pixels are pushed row by row, so the pixel at (x + c, y + r) sits at index r * w + c.
  out.reserve(std::size_t(w) * h);
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) out.push_back(frame.at(x + column, y + row));
  }
  return out;
}

bool XvfbServer::screenshot(const std::string& path, int x, int y, int w, int h) const {
  const XwdFrameBuffer frame(folder_ + "/Xvfb_screen0");
  if (!frame.readable() || !frame.clip(x, y, w, h)) return false;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return frame.writePng(path, x, y, w, h);
}

std::string outputOf(std::vector<std::string> argv, const std::vector<std::string>& environment) {
  ChildProcess child(std::move(argv), environment);
  std::string out;
  while (auto line = child.readLine(10000)) out += *line + "\n";
  child.wait(5000);
  return out;
}

}  // namespace vireo::testing
