/*
 * Creates a throwaway sandbox folder with a host folder per drive, plus registry, application data
 * and desktop folders, and writes a JSON profile that maps Windows-style locations onto them. The
 * profile is either installed into the test process directly or passed to children through
 * VIREO_PROFILE by ProfileScope, whose destructor installs an empty profile again. The whole
 * sandbox folder is removed when the Sandbox is destroyed.
 */
#include "support/sandbox.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/drives.h"
#include "platform/machine_profile.h"

namespace fs = std::filesystem;

namespace vireo::testing {
namespace {

// An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the XXXXXX in place, which is why
// it gets a writable, NUL-terminated copy, and a failure throws.
std::string makeTemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vireo-test-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  return buffer.data();
}

// The process id plus a per-process counter keeps namespaces distinct between sandboxes in one
// program and between programs running at the same time.
std::string uniqueNamespace() {
  static std::atomic<int> counter{0};
  return "test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

Sandbox::Sandbox(std::vector<SandboxDrive> drives, std::string extraJson)
    : folder_(makeTemporaryFolder()), namespace_(uniqueNamespace()), drives_(std::move(drives)) {
  // Host folder names use the lowercased letter, so 'C' and 'c' both map to drive-c.
  for (const auto& d : drives_) fs::create_directories(driveRoot(d.letter));
  fs::create_directories(appDataHost());
  fs::create_directories(desktopHost());
  fs::create_directories(registryHost());
  profile_ = folder_ + "/profile.json";
  rewriteProfile(extraJson);
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string Sandbox::driveRoot(char letter) const {
  return folder_ + "/drive-" + std::string(1, static_cast<char>(std::tolower(letter)));
}

std::string Sandbox::appDataHost() const {
  return driveRoot('C') + "/Users/tester/AppData/Roaming";
}

std::string Sandbox::desktopHost() const { return driveRoot('C') + "/Users/tester/Desktop"; }

std::string servicesKey(const std::string& base, const std::string& analytics) {
  // An empty analytics argument falls back to base, so servicesKey(x) points all five services at
  // x.
  const std::string a = analytics.empty() ? base : analytics;
  return "\"services\": {\"cdn\": \"" + base + "\", \"api\": \"" + base + "\", \"analytics\": \"" + a +
         "\", \"web\": \"" + base + "\", \"chat\": \"" + base + "\"}";
}

std::string Sandbox::registryHost() const { return folder_ + "/registry"; }

std::string Sandbox::profileText(const std::string& extraJson) const {
  std::ostringstream out;
  out << "{\n  \"drives\": [";
  for (size_t i = 0; i < drives_.size(); ++i) {
    const auto& d = drives_[i];
    out << (i ? ",\n    " : "\n    ") << "{\"letter\": \"" << d.letter << "\", \"root\": \""
        << driveRoot(d.letter) << "\"" << (d.extraJson.empty() ? "" : ", " + d.extraJson) << "}";
  }
  out << "\n  ],\n"
      << "  \"appData\": \"C:\\\\Users\\\\tester\\\\AppData\\\\Roaming\",\n"
      << "  \"desktop\": \"C:\\\\Users\\\\tester\\\\Desktop\",\n"
      << "  \"windowsDir\": \"C:\\\\Windows\",\n"
      << "  \"registry\": \"" << registryHost() << "\",\n"
      << "  \"namespace\": \"" << namespace_ << "\"";
  // Nothing a test runs may reach beyond 127.0.0.1: unless the test names
  // its services, they all point at a closed loopback port.
  if (extraJson.find("\"services\"") == std::string::npos) {
    // The check is a plain substring search for the quoted key, so any mention of "services" in
    // extraJson suppresses this default.
    out << ",\n  " << servicesKey(kClosedService);
  }
  if (!extraJson.empty()) out << ",\n  " << extraJson;
  out << "\n}\n";
  return out.str();
}

void Sandbox::rewriteProfile(const std::string& extraJson) {
  writeHostFile(profile_, profileText(extraJson));
}

void Sandbox::installInProcess() const {
  platform::MachineProfile p;
  std::string error;
  // A profile the platform parser rejects throws with the parser's error text, so broken extraJson
  // fails the test at this point.
  if (!platform::parseMachineProfile(readHostFile(profile_), profile_, p, error)) {
    throw std::runtime_error("sandbox profile refused: " + error);
  }
  platform::installMachineProfile(std::move(p));
  platform::resetDriveTable();
}

ProfileScope::ProfileScope(const Sandbox& sandbox) {
  sandbox.installInProcess();
  setenv("VIREO_PROFILE", sandbox.profilePath().c_str(), 1);
}

ProfileScope::~ProfileScope() {
  unsetenv("VIREO_PROFILE");
  // An empty profile is installed rather than whatever was active before the scope began.
  platform::installMachineProfile({});
  platform::resetDriveTable();
}

std::string readHostFile(const std::string& path) {
  // A missing file gives an empty string, because the unopened stream yields no characters.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeHostFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool hostFileExists(const std::string& path) { return fs::exists(path); }

}  // namespace vireo::testing
