// A machine on which the real installer runs a whole installation against
// the stand-ins: a sandbox with drives C: and D:, the stand-in back end (HTTP,
// or HTTPS with throwaway certificates whose CA the profile trusts) serving
// the download-resolution document, whose address and spare address both
// serve the signed stand-in full installer of edition vireo9, and the real
// installer binary run as "vireo9_com.example.game_20391_1.run" (no game
// configuration is served, so none is applied).
//
//   vireo::testing::InstallationStage stage;
//   auto installer = stage.startInstaller();       // the install button pressed
//   int code = stage.finishInstallation(*installer);
//   bool ran = stage.fullInstallerStarts() == 1;
//
// The destructor ends what the installation left running in the sandbox
// (the emulator keeps running, as the real one does).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/backend_process.h"
#include "support/installer_process.h"
#include "support/sandbox.h"

namespace vireo::testing {

struct StageOptions {
  bool https = false;
  std::string timeouts;  // more named time-outs, e.g. "\"httpReceive\": 800"
};

class InstallationStage {
 public:
  static constexpr const char* kInstallerFile = "Downloads/vireo9_com.example.game_20391_1.run";
  static constexpr const char* kAddressPath = "/download/release/zkinst9.0.exe";
  static constexpr const char* kSparePath = "/mirror/zkinst9.0.exe";
  static constexpr const char* kResolutionPath = "/zk/tallisex";
  static constexpr const char* kVersion = "9.1.2";

  explicit InstallationStage(StageOptions options = {});
  ~InstallationStage();
  InstallationStage(const InstallationStage&) = delete;
  InstallationStage& operator=(const InstallationStage&) = delete;

  bool ready() const { return backend_ && backend_->running(); }
  BackendProcess& backend() { return *backend_; }
  const Sandbox& sandbox() const { return sandbox_; }
  std::string baseUrl() const { return backend_->baseUrl(); }

  // The signed stand-in full installer (the genuine bytes) and its unsigned
  // build.
  static const std::string& genuineInstaller();
  static const std::string& unsignedInstaller();

  // Puts bytes on the back end at a path.
  void serve(const std::string& path, const std::string& bytes) const;
  // The install folder D:\tallis\Vireo9 and the download's final name in
  // it, on the host.
  std::string installHost() const;
  std::string targetHost() const;
  // Full installer starts recorded in the install folder.
  std::size_t fullInstallerStarts() const;

  // Starts the installer on its own Xvfb and presses its install button
  // once the window is ready; null when it did not start or the button
  // could not be pressed.
  std::unique_ptr<InstallerProcess> startInstaller() const;
  // Takes the installation to its end through the window (InstallerDriver);
  // the exit code, -2 past the limit.
  int finishInstallation(InstallerProcess& installer,
                         std::chrono::milliseconds limit = std::chrono::seconds(90)) const;

 private:
  Sandbox sandbox_;
  TestCertificates certificates_;
  std::unique_ptr<BackendProcess> backend_;
};

}  // namespace vireo::testing
