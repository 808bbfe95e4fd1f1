/*
 * Builds a whole installation scenario. The constructor creates the sandbox with two drives,
 * optional TLS certificates and a back-end process serving files from the sandbox's served folder.
 * It then writes the resolution document and both installer copies, and rewrites the profile with
 * the back end's address and time-outs. Each failing step returns early, which leaves ready()
 * false for the test to check. serve writes straight into the served folder, so tests can replace
 * or add responses at any time. startInstaller and finishInstallation hand the window work to
 * InstallerDriver.
 */
#include "support/driving/installation_stage.h"

#include <filesystem>
#include <sstream>

#include "platform/processes.h"
#include "support/driving/installer_driver.h"

namespace vireo::testing {
namespace {

// Paths under the build's binary folder; for example binFile("x") gives VIREO_BIN_DIR + "/x", and
// relative parts such as "../publisher" are kept as written.
std::string binFile(const std::string& name) { return std::string(VIREO_BIN_DIR) + "/" + name; }

}  // namespace

InstallationStage::InstallationStage(StageOptions options)
    : sandbox_(std::vector<SandboxDrive>{{'C', "\"freeMiB\": 30000"},
                                         {'D', "\"freeMiB\": 90000, \"ssd\": true"}}) {
  // Certificates are made before the back end because the back end takes their paths; on failure
  // the constructor stops with no back end, so ready() is false.
  BackendOptions backend;
  if (options.https) {
    certificates_ = makeTestCertificates(sandbox_.folder() + "/tls");
    if (!certificates_.ok) return;
    backend.tlsCertificate = certificates_.serverCertificate;
    backend.tlsKey = certificates_.serverKey;
  }
  std::filesystem::create_directories(sandbox_.folder() + "/served");
  backend_ = std::make_unique<BackendProcess>(sandbox_.folder() + "/served", backend);
  // The resolution document needs the back end's base URL, so it can only be written once the
  // process runs.
  if (!backend_->running()) return;
  const std::string base = backend_->baseUrl();
  // The document names the main and spare paths under the same base and the version kVersion; both
  // paths serve the same genuine bytes, so either download gets a signed installer.
  serve(kResolutionPath, "{\"zud9\": {\"url\": \"" + base + kAddressPath + "\", \"url_spare\": \"" +
                             base + kSparePath + "\", \"ver\": \"" + kVersion +
                             "\", \"vershow\": \"9.1\"}}");
  serve(kAddressPath, genuineInstaller());
  serve(kSparePath, genuineInstaller());

  // Extra time-outs are spliced into the timeouts object after exitPause, so options.timeouts must
  // be comma-separated JSON members without braces; for example "httpReceive": 800 gives
  // {"exitPause": 10, "httpReceive": 800}.
  std::string keys = servicesKey(base) + ", \"publisherCA\": \"" + binFile("../publisher/publisher-ca.crt") + "\"" +
                     ", \"adapters\": [\"00-1A-2B-3C-4D-5E\"]" +
                     ", \"timeouts\": {\"exitPause\": 10" +
                     (options.timeouts.empty() ? "" : ", " + options.timeouts) + "}";
  if (options.https) keys += ", \"trustedCA\": \"" + certificates_.caCertificate + "\"";
  sandbox_.rewriteProfile(keys);
}

InstallationStage::~InstallationStage() {
  // Snapshots under the profile see only the sandbox's own programs.
  ProfileScope scope(sandbox_);
  platform::endProcessesByName(L"varedori.exe", true);
  platform::endProcessesByName(L"zkinst_9.1.2.exe", true);
}

const std::string& InstallationStage::genuineInstaller() {
  // Read from disk on the first call only and shared by every stage in the process, through the
  // function-local static.
  static const std::string bytes = readHostFile(binFile("standin-release/zkinst9.0.exe"));
  return bytes;
}

const std::string& InstallationStage::unsignedInstaller() {
  static const std::string bytes =
      readHostFile(binFile("../tools/standin-full-installer/unsigned/zkinst9.0.exe"));
  return bytes;
}

void InstallationStage::serve(const std::string& path, const std::string& bytes) const {
  const std::string host = sandbox_.folder() + "/served" + path;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  writeHostFile(host, bytes);
}

std::string InstallationStage::installHost() const {
  return sandbox_.driveRoot('D') + "/tallis/Vireo9";
}

std::string InstallationStage::targetHost() const {
  return installHost() + "/zkinst_" + kVersion + ".exe";
}

// Counts only non-empty lines of the record file, so a trailing newline or blank lines add no
// starts; for example "a\n\nb\n" counts 2.
std::size_t InstallationStage::fullInstallerStarts() const {
  std::istringstream lines(readHostFile(installHost() + "/full-installer-starts.txt"));
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) count += line.empty() ? 0 : 1;
  return count;
}

// Returns null on either failure; the process object is then destroyed, and its destructor kills
// an installer that started.
std::unique_ptr<InstallerProcess> InstallationStage::startInstaller() const {
  auto installer = std::make_unique<InstallerProcess>(sandbox_, kInstallerFile);
  if (!installer->start()) return nullptr;
  if (!InstallerDriver(*installer).pressInstall()) return nullptr;
  return installer;
}

int InstallationStage::finishInstallation(InstallerProcess& installer, std::chrono::milliseconds limit) const {
  return InstallerDriver(installer).finishInstallation(limit);
}

}  // namespace vireo::testing
