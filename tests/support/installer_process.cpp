/*
 * Runs the installer binary inside a sandbox as a child process and reads what it leaves behind.
 * The constructor links the built binary to a path under drive C: and, unless the caller names a
 * DISPLAY, starts a private Xvfb. start spawns the child with an environment of the profile, a
 * Windows-style command line, the display and the caller's extra entries. wait, exitCodeIfEnded
 * and killNow each reap the child once and store the code, so later calls return it.
 */
#include "support/installer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <thread>

#include "gtest/gtest.h"
#include "platform/code_pages.h"
#include "platform/command_line.h"

namespace fs = std::filesystem;

namespace vireo::testing {

// Prints the message through gtest's printer, so it appears quoted with control characters such as
// CR and LF escaped.
std::ostream& operator<<(std::ostream& out, const LogLine& l) {
  return out << l.function << ": " << ::testing::PrintToString(l.message);
}

// A header holds a date, a time, a number of four or more digits, the function name and a
// parenthesised number followed by a colon. A message runs from the end of its header to the start
// of the next header's CRLF-led match, so it keeps that CRLF until the trim below. Text before the
// first header is dropped. For example, "01-02\t03:04:05.678\t1234\tf\t(9):hi\r\n" gives {f,
// "hi"}.
std::vector<LogLine> parseLog(const std::string& text) {
  static const std::regex header(
      R"((^|\r\n)\d\d-\d\d\t\d\d:\d\d:\d\d\.\d{3}\t\d{4,}\t([^\t\r\n]*)\t\(\d+\):)");
  std::vector<LogLine> lines;
  std::vector<size_t> starts;  // where each message begins
  for (auto it = std::sregex_iterator(text.begin(), text.end(), header);
       it != std::sregex_iterator(); ++it) {
    size_t headerStart = it->position(0) + it->length(1);
    if (!lines.empty()) lines.back().message = text.substr(starts.back(), headerStart - starts.back());
    lines.push_back({(*it)[2].str(), ""});
    starts.push_back(it->position(0) + it->length(0));
  }
  if (!lines.empty()) lines.back().message = text.substr(starts.back());
  for (auto& l : lines) {
    // Only one trailing CRLF is removed; a message that ends in two keeps one.
    if (l.message.size() >= 2 && l.message.compare(l.message.size() - 2, 2, "\r\n") == 0) {
      l.message.resize(l.message.size() - 2);
    }
  }
  return lines;
}

std::vector<std::string> messagesOf(const std::vector<LogLine>& lines, const std::string& function) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.function == function) out.push_back(l.message);
  }
  return out;
}

InstallerProcess::InstallerProcess(const Sandbox& box, const std::string& relativePath,
                                   std::vector<std::string> environment)
    : box_(box), relative_(relativePath), environment_(std::move(environment)) {
  // A DISPLAY entry from the caller means an existing display is used; otherwise the installer
  // gets its own Xvfb, and a failure to start it is a non-fatal test failure.
  bool displayNamed = false;
  for (const auto& entry : environment_) displayNamed = displayNamed || entry.rfind("DISPLAY=", 0) == 0;
  if (!displayNamed) {
    xvfb_ = std::make_unique<XvfbServer>();
    EXPECT_TRUE(xvfb_->started()) << "the installer's Xvfb did not start";
  }
  // The pid and the static counter together give each object its own stderr file; for example the
  // second object in process 4321 writes installer-stderr-4321-2.txt.
  static int copies = 0;
  stderrPath_ = box_.folder() + "/installer-stderr-" + std::to_string(getpid()) + "-" + std::to_string(++copies) + ".txt";
  host_ = box_.driveRoot('C') + "/" + relative_;
  fs::create_directories(fs::path(host_).parent_path());
  std::string built = std::string(VIREO_BIN_DIR) + "/vireo-installer";
  std::error_code error;
  // Any old file is removed first because create_hard_link fails when the target exists; a failed
  // link falls back to a copy, which throws if it also fails.
  fs::remove(host_, error);
  fs::create_hard_link(built, host_, error);
  if (error) fs::copy_file(built, host_, fs::copy_options::overwrite_existing);
}

InstallerProcess::~InstallerProcess() {
  if (pid_ > 0 && exitCode_ == -1) {
    kill(pid_, SIGKILL);  // our own child
    waitpid(pid_, nullptr, 0);
  }
}

bool InstallerProcess::start(const std::wstring& arguments) {
  std::wstring windowsPath = L"C:\\" + platform::utf8ToWide(relative_);
  for (auto& c : windowsPath) c = c == L'/' ? L'\\' : c;
  std::wstring full = platform::quoteArgument(windowsPath);
  if (!arguments.empty()) full += L" " + arguments;

  // argv[0] is the host path that posix_spawn runs; the remaining entries are the command line as
  // splitCommandLine splits it, so the arguments match the command-line variable.
  std::vector<std::string> args = {host_};
  auto split = platform::splitCommandLine(full);
  for (size_t i = 1; i < split.size(); ++i) args.push_back(platform::wideToUtf8(split[i]));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The environment is built from scratch rather than inherited, so only these entries, the
  // sanitizer options, the display and the caller's entries reach the child, with the caller's
  // entries last.
  std::vector<std::string> env = {
      "VIREO_PROFILE=" + box_.profilePath(),
      std::string(platform::kCommandLineVariable) + "=" + platform::wideToUtf8(full),
      "HOME=" + box_.folder(),
      "PATH=/usr/bin:/bin",
  };
  // A sanitizer build's options (suppressions) reach the installer too.
  for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  std::vector<std::string> display = displayEnvironment();
  env.insert(env.end(), display.begin(), display.end());
  env.insert(env.end(), environment_.begin(), environment_.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 2 is redirected, and it is appended to this object's file; stdin and stdout
  // are inherited.
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  const bool started = posix_spawn(&pid_, host_.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

// Returns -1 when the child never started, the stored code once reaped, -2 after killing a child
// that outlives the limit, -3 for a death by signal, and the exit status otherwise. It polls every
// 10 ms.
int InstallerProcess::wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  if (exitCode_ != -1) return exitCode_;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  struct rusage usage = {};
  while (wait4(pid_, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);  // our own child, hung
      waitpid(pid_, &status, 0);
      exitCode_ = -2;
      return exitCode_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The figures come from wait4 for this child only; ru_maxrss is in kilobytes on Linux.
  cpuSeconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  maxResidentKiB_ = usage.ru_maxrss;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -3;
  return exitCode_;
}

// Non-blocking: returns nullopt while the child runs. It also returns -1 for a process that never
// started, so finishInstallation treats that process as ended.
std::optional<int> InstallerProcess::exitCodeIfEnded() {
  if (pid_ <= 0) return -1;
  if (exitCode_ != -1) return exitCode_;
  int status = 0;
  struct rusage usage = {};
  if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return std::nullopt;
  cpuSeconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  maxResidentKiB_ = usage.ru_maxrss;
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -3;
  return exitCode_;
}

// Only sends the signal; the child must still be reaped by wait or exitCodeIfEnded.
void InstallerProcess::terminate() {
  if (pid_ > 0 && exitCode_ == -1) kill(pid_, SIGTERM);
}

std::string InstallerProcess::standardError() const {
  return hostFileExists(stderrPath_) ? readHostFile(stderrPath_) : std::string();
}

std::vector<std::string> InstallerProcess::displayEnvironment() const {
  if (xvfb_) return xvfb_->environment();
  std::vector<std::string> named;
  for (const auto& entry : environment_) {
    if (entry.rfind("DISPLAY=", 0) == 0) named.push_back(entry);
  }
  return named;
}

// Stores -3, the same code as a death by signal; finishInstallation returns -2 itself after
// calling this.
void InstallerProcess::killNow() {
  if (pid_ <= 0 || exitCode_ != -1) return;
  kill(pid_, SIGKILL);  // our own child
  int status = 0;
  waitpid(pid_, &status, 0);
  exitCode_ = -3;
}

std::string InstallerProcess::logPath() const {
  return box_.appDataHost() + "/downloader/downloader.log";
}

std::vector<LogLine> InstallerProcess::log() const { return parseLog(readHostFile(logPath())); }

// Re-parses the whole log on each 50 ms poll. The deadline is checked before the first read, so a
// zero limit returns false without reading.
bool InstallerProcess::waitForLog(const std::string& needle, std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& l : log()) {
      if (l.message.find(needle) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace vireo::testing
