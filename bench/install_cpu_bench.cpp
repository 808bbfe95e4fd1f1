// The CPU of a whole installation: the real installer run headless against
// the stand-in back end over HTTPS (the resolution, the 2 MiB full installer
// from the second stack, its signature check and run, the reporter's
// uploads over libcurl), each run in a fresh sandbox. Prints the user and
// system CPU of the installer process (with the full installer it waited
// for) per run and their mean.
//
//   build/bin/vireo-install-cpu-bench [--runs N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/driving/installation_stage.h"

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::atoi(argv[i + 1]);
  }
  std::printf("%4s %10s %10s %s\n", "run", "cpu s", "wall s", "outcome");
  double total = 0;
  int measured = 0;
  for (int run = 1; run <= runs; ++run) {
    vireo::testing::InstallationStage stage({.https = true, .timeouts = ""});
    if (!stage.ready()) {
      std::printf("%4d the stand-in back end did not start\n", run);
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    auto installer = stage.startInstaller();
    const int code = installer ? stage.finishInstallation(*installer, std::chrono::seconds(120)) : -1;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool installed = code == 0 && stage.fullInstallerStarts() == 1;
    std::printf("%4d %10.3f %10.2f %s\n", run, installer ? installer->cpuSeconds() : 0.0, wall,
                installed ? "installed" : "FAILED");
    std::fflush(stdout);
    if (!installed) continue;
    total += installer->cpuSeconds();
    ++measured;
  }
  if (measured) {
    std::printf("mean CPU of an installation: %.3f s (%d runs)\n", total / measured, measured);
  }
  return measured == runs ? 0 : 1;
}
