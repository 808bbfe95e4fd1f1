// The installer with its window, measured against the stand-ins on an Xvfb
// of its own (each run in a fresh sandbox). Not a test; run it by hand:
//
//   build/bin/vireo-window-install-bench [--runs N] [--download-gib G]
//
// 1. Exec to the first painted main window: from starting the program to
//    the first frame-buffer read that shows the window's title bar (median).
// 2. A whole installation with a 64 MiB full installer over HTTPS: wall time
//    from exec to exit (and from the install button to exit), peak resident
//    memory, CPU.
// 3. The UI thread during a download at full loopback speed (a G GiB full
//    installer over HTTPS, unsigned: the download is what is measured): the
//    UI thread's CPU against the wall time and against the whole process's
//    CPU, the number of progress updates it painted, and how long a click on
//    a link during the download takes to be handled (the click's xdotool run
//    included).
#include <unistd.h>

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
#include "support/driving/installation_stage.h"
#include "ipc/child_process.h"
#include "support/driving/installer_driver.h"

namespace {

using namespace vireo::testing;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kTitleBar = 0x36363D;  // the title bar's colour
constexpr std::uint64_t kMiB = 1048576;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Nanoseconds a thread has spent on a CPU (/proc/.../schedstat): the UI
// thread is the main thread (tid == pid); the process is the sum over its
// threads.
std::uint64_t threadCpuNs(pid_t pid, pid_t tid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/schedstat");
  std::uint64_t ns = 0;
  in >> ns;
  return ns;
}
std::uint64_t processCpuNs(pid_t pid) {
  std::uint64_t sum = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    sum += threadCpuNs(pid, static_cast<pid_t>(std::atoi(task.path().filename().c_str())));
  }
  return sum;
}

// Seconds of the day of the first log line whose message contains `needle`
// (the log's "MM-DD\tHH:MM:SS.mmm\t..." header); < 0 when there is none.
double loggedAt(const std::string& log, const std::string& needle) {
  const std::size_t at = log.find(needle);
  if (at == std::string::npos) return -1;
  const std::size_t line = log.rfind("\n", at) == std::string::npos ? 0 : log.rfind("\n", at) + 1;
  const std::size_t tab = log.find('\t', line);
  if (tab == std::string::npos || tab + 13 > log.size()) return -1;
  const std::string time = log.substr(tab + 1, 12);  // HH:MM:SS.mmm
  return std::atoi(time.c_str()) * 3600.0 + std::atoi(time.c_str() + 3) * 60.0 + std::atof(time.c_str() + 6);
}

std::uint64_t fileSize(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

// Packs and signs a full installer of at least `bytes` into `target` (the
// stand-in full installer with zero padding), as the build does with 2 MiB.
bool makeSignedInstaller(std::uint64_t bytes, const std::string& folder, const std::string& target) {
  const std::string bin = VIREO_BIN_DIR;
  const std::string unsignedFile = folder + "/unsigned/zkinst9.0.exe";
  std::filesystem::create_directories(folder + "/unsigned");
  const std::string pack = "'" + bin + "/standin-full-installer-pack' --edition 3 --installer '" + bin +
                           "/standin-full-installer' --emulator '" + bin + "/standin-emulator' --console '" + bin +
                           "/standin-console' --out '" + unsignedFile + "' --min-size " + std::to_string(bytes);
  const std::string publisher = bin + "/../publisher/publisher-signer";
  const std::string sign = "'" + bin + "/standin-sign' --cert '" + publisher + ".crt' --key '" + publisher +
                           ".key' '" + unsignedFile + "' '" + target + "'";
  return std::system(pack.c_str()) == 0 && std::system(sign.c_str()) == 0;
}

// --- 1. exec to the first painted window ---------------------------------------

double firstPaintMs() {
  InstallationStage stage;
  InstallerProcess installer(stage.sandbox(), InstallationStage::kInstallerFile);
  XvfbServer* xvfb = installer.xvfb();
  if (!xvfb || !xvfb->started()) return -1;
  // The window is centred on the 1024 x 768 screen; its title bar's middle.
  const int x = (1024 - 640) / 2 + 320, y = (768 - 400) / 2 + 20;
  const auto start = Clock::now();
  if (!installer.start()) return -1;
  while (secondsSince(start) < 20) {
    if (xvfb->pixel(x, y) == kTitleBar) return secondsSince(start) * 1000;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return -1;
}

// --- 2. a whole installation with a 64 MiB full installer ------------------------

struct Installation {
  bool ok = false;
  double execToExit = 0, clickToLaunch = 0, cpu = 0;
  long peakKiB = 0;
};

Installation wholeInstallation(std::uint64_t installerBytes) {
  Installation result;
  InstallationStage stage({.https = true, .timeouts = ""});
  const std::string served = stage.sandbox().folder() + "/served";
  if (!stage.ready() || !makeSignedInstaller(installerBytes, stage.sandbox().folder(),
                                             served + InstallationStage::kAddressPath)) {
    return result;
  }
  std::filesystem::copy_file(served + InstallationStage::kAddressPath, served + InstallationStage::kSparePath,
                             std::filesystem::copy_options::overwrite_existing);
  InstallerProcess installer(stage.sandbox(), InstallationStage::kInstallerFile);
  const auto start = Clock::now();
  if (!installer.start()) return result;
  InstallerDriver driver(installer);
  if (!driver.pressInstall()) return result;
  const int code = driver.finishInstallation(std::chrono::seconds(120));
  result.execToExit = secondsSince(start);
  // From the install button to the emulator's start, by the installer's own log.
  const std::string log = readHostFile(installer.logPath());
  result.clickToLaunch = loggedAt(log, "install into") >= 0 && loggedAt(log, "call_zud") >= 0
                             ? loggedAt(log, "\"call_zud\"") - loggedAt(log, "install into")
                             : -1;
  result.cpu = installer.cpuSeconds();
  result.peakKiB = installer.maxResidentKiB();
  result.ok = code == 0 && stage.fullInstallerStarts() == 1;
  return result;
}

// --- 3. the UI thread during a download at full speed ------------------------------

void uiThreadDuringDownload(std::uint64_t downloadBytes) {
  InstallationStage stage({.https = true, .timeouts = ""});
  if (!stage.ready()) return;
  // A sparse file: the back end streams it at full speed without a disk to wait for.
  const std::string served = stage.sandbox().folder() + "/served" + InstallationStage::kAddressPath;
  std::filesystem::resize_file(served, downloadBytes);
  InstallerProcess installer(stage.sandbox(), InstallationStage::kInstallerFile);
  if (!installer.start()) return;
  InstallerDriver driver(installer);
  if (!driver.pressInstall() || !driver.waitForLogCount("download progress", 1)) {
    std::printf("  the download did not start\n");
    return;
  }
  const pid_t pid = installer.pid();
  const std::string temporary = stage.targetHost() + ".tmp";
  const std::size_t updatesBefore = driver.logCount("download progress");
  const std::uint64_t uiBefore = threadCpuNs(pid, pid), processBefore = processCpuNs(pid);
  const std::uint64_t bytesBefore = fileSize(temporary);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const double wall = secondsSince(start);
  const double uiMs = (threadCpuNs(pid, pid) - uiBefore) / 1e6, processMs = (processCpuNs(pid) - processBefore) / 1e6;
  const std::uint64_t bytes = fileSize(temporary) - bytesBefore;
  const std::size_t updates = driver.logCount("download progress") - updatesBefore;
  std::printf("  download speed           %8.0f MiB/s over %.2f s (%s)\n", bytes / static_cast<double>(kMiB) / wall,
              wall, bytes + bytesBefore < downloadBytes ? "still running" : "ENDED within the window");
  std::printf("  UI thread CPU            %8.2f ms = %.3f %% of the wall time, %.3f %% of the process's CPU (%.0f ms)\n",
              uiMs, 100.0 * uiMs / (wall * 1000), processMs > 0 ? 100.0 * uiMs / processMs : 0.0, processMs);
  std::printf("  progress updates painted %8zu in that time\n", updates);

  // Clicks on the page's link (it opens the home page: recorded in the
  // sandbox) while the download goes on. xdotool sends the press and the
  // release as soon as it runs, then waits on its own: the time counts from
  // its start to the click's effect.
  const ControlPlace link = controlPlace(L"mainframe.xml", L"homepageBtn", selectPage(L"maintab", 1));
  const auto window = driver.mainWindow();
  const std::string opened = stage.sandbox().folder() + "/opened-urls.txt";
  std::vector<double> latencies;
  for (int i = 0; i < 7 && window; ++i) {
    const int x = window->x + (link.rect.left + link.rect.right) / 2, y = window->y + (link.rect.top + link.rect.bottom) / 2;
    outputOf({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(x - 1 + (i % 2) * 2), std::to_string(y)},
             driver.display());
    const std::uint64_t before = fileSize(opened);
    const auto clickStart = Clock::now();
    ChildProcess click({"/usr/bin/xdotool", "click", "1"}, driver.display());
    while (fileSize(opened) == before && secondsSince(clickStart) < 5) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    latencies.push_back(secondsSince(clickStart) * 1000);
    click.wait(5000);
  }
  const bool stillDownloading = fileSize(temporary) < downloadBytes;
  std::sort(latencies.begin(), latencies.end());
  if (!latencies.empty()) {
    std::printf("  a click handled within   %8.1f ms median, %.1f ms at most (%zu clicks, download %s)\n",
                median(latencies), latencies.back(), latencies.size(),
                stillDownloading ? "still running" : "ENDED meanwhile");
  }
  const auto xdotoolStart = Clock::now();
  outputOf({"/usr/bin/xdotool", "getmouselocation"}, driver.display());
  std::printf("  (of which starting xdotool: about %.1f ms)\n", secondsSince(xdotoolStart) * 1000);
  installer.killNow();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  double downloadGiB = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--download-gib") downloadGiB = std::atof(argv[i + 1]);
  }

  std::vector<double> paints;
  firstPaintMs();  // warms the page cache and the font cache
  for (int i = 0; i < runs; ++i) paints.push_back(firstPaintMs());
  std::printf("exec to the first painted main window, median of %d runs: %.1f ms (min %.1f, max %.1f)\n", runs,
              median(paints), *std::min_element(paints.begin(), paints.end()),
              *std::max_element(paints.begin(), paints.end()));
  std::fflush(stdout);

  std::printf("a whole installation with a 64 MiB full installer over HTTPS, through the window:\n");
  std::printf("%4s %12s %16s %10s %12s %s\n", "run", "exec-exit s", "button-launch s", "cpu s", "peak MiB", "outcome");
  for (int i = 1; i <= std::min(runs, 3); ++i) {
    const Installation r = wholeInstallation(64 * kMiB);
    std::printf("%4d %12.2f %16.2f %10.3f %12.1f %s\n", i, r.execToExit, r.clickToLaunch, r.cpu, r.peakKiB / 1024.0,
                r.ok ? "installed" : "FAILED");
    std::fflush(stdout);
  }

  std::printf("the UI thread during a %.0f GiB download at full loopback speed (HTTPS):\n", downloadGiB);
  uiThreadDuringDownload(static_cast<std::uint64_t>(downloadGiB * 1024 * kMiB));
  return 0;
}
