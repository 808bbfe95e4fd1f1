/*
 * Turns a profile text into a MachineProfile and publishes it for every thread.
 * parseMachineProfile parses the JSON with rapidjson and hands each top-level key to readTop,
 * which checks the value and stores it, using readDrive, readWindows, readServices and
 * readTimeouts for the nested objects. All of them share one Reader that keeps only the first
 * error, and parsing stops there. installMachineProfile appends the result to a deque that is
 * never freed and then points an atomic at it, so machineProfile can read it without a lock.
 * waitMs combines the profile's explicit time-outs and its timeScale with each time-out's default.
 */
#include "platform/machine_profile.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <atomic>
#include <cctype>
#include <deque>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/code_pages.h"

namespace platform {
namespace {

// Every profile that was in force, kept for the life of the process (never
// destroyed, not even at exit): a thread that still reads one that was
// replaced (a test swaps profiles while a reporter thread runs) reads a
// whole, unchanged object. A deque never moves what it holds.
std::mutex installMutex;
// Starts with one default-constructed profile, whose file is empty so active() is false; that
// profile is what machineProfile returns until one is installed. It is allocated and never
// deleted, so no destructor runs at exit while other threads may still read it.
std::deque<MachineProfile>& installedProfiles() {
  static auto* profiles = new std::deque<MachineProfile>(1);
  return *profiles;
}

// The profile in force.
std::atomic<const MachineProfile*>& activeProfile() {
  // The first call points the atomic at the initial empty profile; the function-local static is
  // initialized once even when several threads call this at the same time.
  static std::atomic<const MachineProfile*> profile{&installedProfiles().front()};
  return profile;
}

using Value = rapidjson::Value;

// Examples: "/s/p.json" gives "/s", "/p.json" gives "/", and a bare "p.json" gives ".".
std::string folderOf(const std::string& file) {
  auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

// Collects the first error; later checks become no-ops.
class Reader {
 public:
  explicit Reader(std::string folder) : folder_(std::move(folder)) {}

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // The message is the quoted key followed by the reason, for example "\"drives[2].letter\": is
  // missing".
  void fail(const std::string& key, const std::string& what) {
    if (error_.empty()) error_ = "\"" + key + "\": " + what;
  }

  std::optional<std::string> text(const Value& v, const std::string& key) {
    if (!v.IsString()) {
      fail(key, "must be a text");
      return std::nullopt;
    }
    std::string t(v.GetString(), v.GetStringLength());
    if (t.find('\0') != std::string::npos) {
      fail(key, "must not contain a NUL character");
      return std::nullopt;
    }
    return t;
  }

  std::optional<std::wstring> wideText(const Value& v, const std::string& key) {
    auto t = text(v, key);
    if (!t) return std::nullopt;
    return utf8ToWide(*t);
  }

  // A relative path is joined to the profile's folder without normalizing it: folder "/s" with
  // "reg" gives "/s/reg". An empty text is refused because it would name the folder itself.
  std::optional<std::string> hostPath(const Value& v, const std::string& key) {
    auto t = text(v, key);
    if (!t) return std::nullopt;
    if (t->empty()) {
      fail(key, "must not be empty");
      return std::nullopt;
    }
    if ((*t)[0] != '/') return folder_ + "/" + *t;
    return t;
  }

  std::optional<bool> boolean(const Value& v, const std::string& key) {
    if (!v.IsBool()) {
      fail(key, "must be true or false");
      return std::nullopt;
    }
    return v.GetBool();
  }

  std::optional<double> number(const Value& v, const std::string& key) {
    if (!v.IsNumber()) {
      fail(key, "must be a number");
      return std::nullopt;
    }
    return v.GetDouble();
  }

  std::optional<std::uint32_t> unsignedNumber(const Value& v, const std::string& key) {
    if (!v.IsUint()) {
      fail(key, "must be a whole number from 0 to 4294967295");
      return std::nullopt;
    }
    return v.GetUint();
  }

  bool object(const Value& v, const std::string& key) {
    if (!v.IsObject()) fail(key, "must be an object");
    return v.IsObject();
  }

 private:
  std::string folder_;
  std::string error_;
};

// '-' and ':' are skipped wherever they appear, so "00-1a:2B" gives the bytes 0x00, 0x1A, 0x2B.
// The address needs an even count of 2 to 16 hex digits, which is 1 to 8 bytes. On failure `out`
// is left as it was.
bool parseHardwareAddress(const std::string& text, std::vector<std::uint8_t>& out) {
  std::string digits;
  for (char c : text) {
    if (c == '-' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    digits += c;
  }
  if (digits.size() < 2 || digits.size() > 16 || digits.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// Fills `d` member by member and returns at the first failing member. The checks for the two
// required keys run only after the loop, so a drive object that omits them still fails.
void readDrive(Reader& r, const Value& v, const std::string& key, DriveSpec& d) {
  if (!r.object(v, key)) return;
  bool haveLetter = false, haveRoot = false;
  for (auto& m : v.GetObject()) {
    std::string name = m.name.GetString();
    std::string k = key + "." + name;
    if (name == "letter") {
      auto t = r.text(m.value, k);
      if (!t) return;
      std::string s = *t;
      // Accepts "c" or "c:" and stores the letter upper-cased as 'C'; any other length is refused.
      if (s.size() == 2 && s[1] == ':') s.resize(1);
      if (s.size() != 1 || !std::isalpha(static_cast<unsigned char>(s[0]))) {
        r.fail(k, "must be one letter from A to Z");
        return;
      }
      d.letter = static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(s[0])));
      haveLetter = true;
    } else if (name == "root") {
      auto p = r.hostPath(m.value, k);
      if (!p) return;
      while (p->size() > 1 && p->back() == '/') p->pop_back();
      d.root = *p;
      haveRoot = true;
    } else if (name == "freeMiB") {
      d.freeMiB = r.number(m.value, k);
      if (d.freeMiB && *d.freeMiB < 0) r.fail(k, "must not be negative");
    } else if (name == "ssd") {
      d.ssd = r.boolean(m.value, k);
    } else if (name == "hotplug") {
      d.hotplug = r.boolean(m.value, k);
    } else if (name == "fixed") {
      d.fixed = r.boolean(m.value, k);
    } else if (name == "fs") {
      d.fs = r.text(m.value, k);
    } else {
      r.fail(k, "unknown key");
    }
    if (r.failed()) return;
  }
  if (!haveLetter) r.fail(key + ".letter", "is missing");
  if (!haveRoot) r.fail(key + ".root", "is missing");
}

// Members not named in the object stay empty, so only the Windows version facts given here are
// replaced.
void readWindows(Reader& r, const Value& v, WindowsVersionSpec& w) {
  if (!r.object(v, "windows")) return;
  for (auto& m : v.GetObject()) {
    std::string name = m.name.GetString();
    std::string k = "windows." + name;
    if (name == "major") w.major = r.unsignedNumber(m.value, k);
    else if (name == "minor") w.minor = r.unsignedNumber(m.value, k);
    else if (name == "build") w.build = r.unsignedNumber(m.value, k);
    else if (name == "is64Bit") w.is64Bit = r.boolean(m.value, k);
    else r.fail(k, "unknown key");
    if (r.failed()) return;
  }
}

void readServices(Reader& r, const Value& v, ServiceSpec& s) {
  if (!r.object(v, "services")) return;
  for (auto& m : v.GetObject()) {
    std::string name = m.name.GetString();
    std::string k = "services." + name;
    // `slot` points at the ServiceSpec member to fill; the text is assigned first and then checked
    // in place, so the URL is read only after r.failed() shows that the slot holds a value.
    std::optional<std::string>* slot = nullptr;
    if (name == "cdn") slot = &s.cdn;
    else if (name == "api") slot = &s.api;
    else if (name == "analytics") slot = &s.analytics;
    else if (name == "web") slot = &s.web;
    else if (name == "chat") slot = &s.chat;
    if (!slot) {
      r.fail(k, "unknown key");
      return;
    }
    *slot = r.text(m.value, k);
    if (r.failed()) return;
    std::string& url = **slot;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
      r.fail(k, "must start with http:// or https://");
      return;
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
  }
}

void readTimeouts(Reader& r, const Value& v, MachineProfile& p) {
  if (!r.object(v, "timeouts")) return;
  for (auto& m : v.GetObject()) {
    std::string name(m.name.GetString(), m.name.GetStringLength());
    std::string k = "timeouts." + name;
    std::optional<Timeout> id = timeoutNamed(name);
    if (!id) {
      r.fail(k, "unknown time-out");
      return;
    }
    auto ms = r.unsignedNumber(m.value, k);
    if (!ms) return;
    // Entries are appended in document order; a time-out named twice keeps both entries, and
    // waitMs uses the first.
    p.timeouts.emplace_back(*id, *ms);
  }
}

// Each call replaces the field for its key, so when the document repeats a top-level key the last
// occurrence wins, except for "timeouts", which accumulates.
void readTop(Reader& r, const std::string& name, const Value& v, MachineProfile& p) {
  if (name == "drives") {
    if (!v.IsArray()) return r.fail(name, "must be a list");
    std::vector<DriveSpec> drives;
    for (rapidjson::SizeType i = 0; i < v.Size() && !r.failed(); ++i) {
      DriveSpec d;
      readDrive(r, v[i], "drives[" + std::to_string(i) + "]", d);
      // Compares the new drive with each earlier one; the check on r.failed() reports a duplicate
      // letter only once.
      for (const auto& other : drives) {
        if (other.letter == d.letter && !r.failed()) {
          r.fail("drives[" + std::to_string(i) + "].letter", "names a drive twice");
        }
      }
      drives.push_back(d);
    }
    p.drives = std::move(drives);
  } else if (name == "appData") {
    p.appData = r.wideText(v, name);
  } else if (name == "desktop") {
    p.desktop = r.wideText(v, name);
  } else if (name == "windowsDir") {
    p.windowsDir = r.wideText(v, name);
  } else if (name == "registry") {
    p.registry = r.hostPath(v, name);
  } else if (name == "windows") {
    readWindows(r, v, p.windows);
  } else if (name == "ansiCodePage") {
    p.ansiCodePage = r.unsignedNumber(v, name);
    if (p.ansiCodePage && !codePageSupported(*p.ansiCodePage)) {
      r.fail(name, "names a code page this build cannot convert");
    }
  } else if (name == "connected") {
    // A text names a file whose presence reports the state, and a boolean gives a fixed answer;
    // the two go to different fields.
    if (v.IsString()) {
      p.connectedWhileFileExists = r.hostPath(v, name);
    } else if (v.IsBool()) {
      p.connected = v.GetBool();
    } else {
      r.fail(name, "must be true, false or the path of a file whose presence says so");
    }
  } else if (name == "adapters") {
    if (!v.IsArray()) return r.fail(name, "must be a list");
    std::vector<std::vector<std::uint8_t>> list;
    for (rapidjson::SizeType i = 0; i < v.Size() && !r.failed(); ++i) {
      std::string k = "adapters[" + std::to_string(i) + "]";
      auto t = r.text(v[i], k);
      if (!t) return;
      std::vector<std::uint8_t> bytes;
      if (!parseHardwareAddress(*t, bytes)) return r.fail(k, "is not a hardware address");
      list.push_back(bytes);
    }
    p.adapters = std::move(list);
  } else if (name == "namespace") {
    p.ns = r.text(v, name);
    if (p.ns) {
      for (char c : *p.ns) {
        // The namespace becomes part of the IPC socket name built by ipcAddressName, and these
        // characters are the only ones it may hold; a '/' is refused, for example.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
          return r.fail(name, "may hold only letters, digits, '-', '_' and '.'");
        }
      }
    }
  } else if (name == "services") {
    readServices(r, v, p.services);
  } else if (name == "trustedCA") {
    p.trustedCA = r.hostPath(v, name);
  } else if (name == "publisherCA") {
    p.publisherCA = r.hostPath(v, name);
  } else if (name == "timeScale") {
    p.timeScale = r.number(v, name);
    // Refuses 0 and negative numbers; a factor such as 0.5 halves every default wait.
    if (p.timeScale && !(*p.timeScale > 0)) r.fail(name, "must be above 0");
  } else if (name == "timeouts") {
    readTimeouts(r, v, p);
  } else {
    r.fail(name, "unknown key");
  }
}

}  // namespace

bool parseMachineProfile(const std::string& text, const std::string& file,
                         MachineProfile& out, std::string& error) {
  rapidjson::Document doc;
  // Iterative: a hostile profile of deeply nested brackets must not
  // exhaust the stack.
  doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
  // The error reports the byte offset, so a broken file can be located without a JSON tool.
  if (doc.HasParseError()) {
    error = std::string("not valid JSON at offset ") + std::to_string(doc.GetErrorOffset()) +
            ": " + rapidjson::GetParseError_En(doc.GetParseError());
    return false;
  }
  if (!doc.IsObject()) {
    error = "the profile must be a JSON object";
    return false;
  }
  // Values are collected in a local profile and copied to `out` only on success, so a refused text
  // leaves `out` as it was.
  MachineProfile p;
  p.file = file;
  p.folder = folderOf(file);
  Reader r(p.folder);
  for (auto& m : doc.GetObject()) {
    readTop(r, std::string(m.name.GetString(), m.name.GetStringLength()), m.value, p);
    if (r.failed()) break;
  }
  if (r.failed()) {
    error = r.error();
    return false;
  }
  out = std::move(p);
  return true;
}

// The acquire load pairs with the release store in installMachineProfile, so a reader that sees
// the new pointer also sees the fully built profile.
const MachineProfile& machineProfile() { return *activeProfile().load(std::memory_order_acquire); }

void installMachineProfile(MachineProfile profile) {
  std::lock_guard<std::mutex> lock(installMutex);
  // push_back on a deque does not move the profiles already held, so references that earlier
  // callers got from machineProfile stay valid. The mutex keeps two installs from appending at the
  // same time.
  installedProfiles().push_back(std::move(profile));
  activeProfile().store(&installedProfiles().back(), std::memory_order_release);
}

void loadMachineProfileFromEnvironment() {
  const char* path = std::getenv("VIREO_PROFILE");
  // When VIREO_PROFILE is unset or empty, the initial empty profile stays in force.
  if (!path || !*path) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vireo: cannot read the machine profile %s\n", path);
    std::exit(2);
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string file = path;
  // A relative path is made absolute from the working directory so that the folder used for
  // relative roots is absolute. If getcwd fails, the relative path is kept.
  if (file[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) file = std::string(cwd) + "/" + file;
  }
  MachineProfile p;
  std::string error;
  if (!parseMachineProfile(text.str(), file, p, error)) {
    std::fprintf(stderr, "vireo: machine profile %s refused: %s\n", path, error.c_str());
    std::exit(2);
  }
  installMachineProfile(std::move(p));
}

// An explicit entry in "timeouts" wins and is returned as given. Otherwise the default is
// multiplied by timeScale and clamped: a default of 5000 with a scale of 0.01 gives 50, and a
// scale of 0.0001 gives 0.5, which is raised to 1. With no scale the default is returned
// unchanged.
std::uint32_t waitMs(Timeout id) {
  const MachineProfile& p = machineProfile();
  for (const auto& [named, ms] : p.timeouts) {
    if (named == id) return ms;
  }
  const std::uint32_t defaultMs = timeoutRow(id).defaultMs;
  if (p.timeScale) {
    double scaled = defaultMs * *p.timeScale;
    if (scaled < 1) return 1;
    // The upper clamp keeps the cast below from overflowing: any product above 4294967294.0
    // returns 4294967294.
    if (scaled > 4294967294.0) return 4294967294u;
    return static_cast<std::uint32_t>(scaled);
  }
  return defaultMs;
}

}  // namespace platform
