// The machine profile: a JSON file named by VIREO_PROFILE whose keys replace
// facts of the real machine, key by key. Tests and the demo use it to give
// the installer a sandbox (its own drives, registry, adapters, services).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/timeouts.h"

namespace platform {

struct DriveSpec {
  wchar_t letter = L'C';            // upper case
  std::string root;                 // host folder, absolute
  std::optional<double> freeMiB;    // otherwise measured with statvfs
  std::optional<bool> ssd;          // otherwise the backing device's TRIM support
  std::optional<bool> hotplug;      // otherwise removable or USB
  std::optional<std::string> fs;    // file-system name in Windows words
  std::optional<bool> fixed;        // a fixed disk (default true)
};

struct WindowsVersionSpec {
  std::optional<std::uint32_t> major, minor, build;
  std::optional<bool> is64Bit;
};

struct ServiceSpec {
  std::optional<std::string> cdn, api, analytics, web, chat;
};

struct MachineProfile {
  std::string file;    // the profile file; empty when none is in force
  std::string folder;  // its folder: the sandbox, where records are written

  std::optional<std::vector<DriveSpec>> drives;
  std::optional<std::wstring> appData, desktop, windowsDir;  // Windows paths
  std::optional<std::string> registry;                       // host folder
  WindowsVersionSpec windows;
  std::optional<std::uint32_t> ansiCodePage;
  std::optional<bool> connected;
  // Instead of a fixed answer: connected while this host file exists (a test
  // pulls and plugs the cable by removing and writing it).
  std::optional<std::string> connectedWhileFileExists;
  std::optional<std::vector<std::vector<std::uint8_t>>> adapters;
  std::optional<std::string> ns;  // "namespace"
  ServiceSpec services;
  std::optional<std::string> trustedCA, publisherCA;
  std::optional<double> timeScale;
  std::vector<std::pair<Timeout, std::uint32_t>> timeouts;  // in the profile's order

  bool active() const { return !file.empty(); }
};

// Parses a profile text. On success fills `out` and returns true; otherwise
// returns false with a message that names the offending key. `file` is the
// path the text came from (relative roots are taken from its folder).
bool parseMachineProfile(const std::string& text, const std::string& file,
                         MachineProfile& out, std::string& error);

// The profile in force (an empty one when VIREO_PROFILE is not set).
const MachineProfile& machineProfile();

// Reads VIREO_PROFILE. A malformed or unknown profile prints a clear message
// on standard error and ends the process with exit code 2; nothing of it is
// applied. Called once by platform::initialize.
void loadMachineProfileFromEnvironment();

// Replaces the profile in force (tests). Threads that read the profile at the
// same time see the old one or the new one, whole.
void installMachineProfile(MachineProfile profile);

// The system's waits, shortened by the profile: platform::waitMs in
// platform/timeouts.h.

}  // namespace platform
