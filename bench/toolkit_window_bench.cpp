// The toolkit window against a bare GTK window of the same size, under an
// Xvfb of its own: time from exec to the first painted frame (median of N
// runs each, alternating), and the CPU an open toolkit window uses while
// idle over 5 s. Not a test; run it by hand:
//   build/bin/vireo-toolkit-window-bench [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "median.h"
#include "ipc/child_process.h"
#include "support/xvfb_server.h"

namespace {

using vireo::testing::ChildProcess;
using vireo::testing::XvfbServer;

// The main window's size and look: a 640 x 400 window with a title bar, a
// label in Chinese and Latin, a progress bar and a button.
const char* kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="640,400" caption="0,0,0,40" roundcorner="9,9">
  <Font id="0" name="微软雅黑" size="12" default="true"/>
  <Font id="1" name="微软雅黑" size="14"/>
  <VerticalLayout bkcolorIndex="4">
    <HorizontalLayout height="40" bkcolorIndex="3">
      <Label name="titlename" text="拓岚模拟器 9.0" font="1" textcolor="#FFFFFFFF" textpadding="12,0,0,0"/>
      <Button name="closebtn" width="40" text="X" textcolor="#FFFFFFFF"/>
    </HorizontalLayout>
    <Label name="installprogresslabel" height="40" padding="40,120,40,0" showhtml="true" textcolor="#FFFFFFFF"
           text="正在下载模拟器 ... &lt;c 8a8a8c&gt;35M / 512M&lt;/c&gt;"/>
    <Progress name="installprogressbar" height="6" padding="40,10,40,0" value="48" bkcolor="#FF4B4B52" forecolor="#FF2F80ED"/>
    <Button name="installnowbtn" height="42" padding="240,40,240,0" text="立即安装" bkcolor="#FF2F80ED" textcolor="#FFFFFFFF"/>
  </VerticalLayout>
</Window>)";

// The same window without any text: separates the toolkit's own cost from
// the first use of fonts, which a bare window (no text) never pays.
const char* kLayoutWithoutText = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="640,400" caption="0,0,0,40" roundcorner="9,9">
  <VerticalLayout bkcolorIndex="4"><HorizontalLayout height="40" bkcolorIndex="3"/></VerticalLayout>
</Window>)";

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Milliseconds from starting the program to its first painted frame; < 0 on failure.
double firstFrameMs(const XvfbServer& xvfb, std::vector<std::string> argv) {
  const long long start = nowNs();
  ChildProcess child(std::move(argv), xvfb.environment());
  for (;;) {
    auto line = child.readLine(10000);
    if (!line) return -1;
    if (line->rfind("first-frame ", 0) == 0) {
      const long long frame = std::atoll(line->c_str() + 12);
      child.wait(5000);
      return (frame - start) / 1e6;
    }
  }
}

long cpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::atol(f.c_str());
    if (i == 15) stime = std::atol(f.c_str());
  }
  return utime + stime;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  XvfbServer xvfb(1280, 800);
  if (!xvfb.started()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  const auto skin = std::filesystem::temp_directory_path() / "vireo-toolkit-bench-skin";
  std::filesystem::create_directories(skin);
  std::ofstream(skin / "bench.xml") << kLayout;
  std::ofstream(skin / "notext.xml") << kLayoutWithoutText;
  const std::string probe = std::string(VIREO_BIN_DIR) + "/toolkit-gtk-probe";
  const std::vector<std::string> toolkit = {probe, "--skin", skin.string(), "--layout", "bench.xml", "--exit-after-frame"};
  const std::vector<std::string> noText = {probe, "--skin", skin.string(), "--layout", "notext.xml", "--exit-after-frame"};
  const std::vector<std::string> bare = {probe, "--bare", "640", "400", "--exit-after-frame"};

  firstFrameMs(xvfb, toolkit);  // warms the page cache and the font cache
  firstFrameMs(xvfb, bare);
  std::vector<double> toolkitMs, noTextMs, bareMs;
  for (int i = 0; i < runs; ++i) {
    toolkitMs.push_back(firstFrameMs(xvfb, toolkit));
    noTextMs.push_back(firstFrameMs(xvfb, noText));
    bareMs.push_back(firstFrameMs(xvfb, bare));
  }
  const double t = median(toolkitMs), n = median(noTextMs), b = median(bareMs);
  std::printf("exec to first painted frame, median of %d runs (640 x 400, Xvfb):\n", runs);
  std::printf("  toolkit window            %7.1f ms\n", t);
  std::printf("  toolkit window, no text   %7.1f ms\n", n);
  std::printf("  bare GTK window           %7.1f ms\n", b);
  std::printf("  ratio                     %7.2f (without text %.2f)\n", b > 0 ? t / b : -1.0, b > 0 ? n / b : -1.0);

  ChildProcess open({probe, "--skin", skin.string(), "--layout", "bench.xml"}, xvfb.environment());
  bool ready = false;
  while (auto line = open.readLine(10000)) {
    if (line->rfind("ready ", 0) == 0) {
      ready = true;
      break;
    }
  }
  if (!ready) {
    std::fprintf(stderr, "the toolkit window did not appear\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const long before = cpuTicks(open.pid());
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const long after = cpuTicks(open.pid());
  std::printf("idle CPU of an open toolkit window over 5 s: %ld ticks (1 tick = 10 ms)\n", after - before);
  std::filesystem::remove_all(skin);
  return 0;
}
