// Runs copies of the real installer in a sandbox, the way a Windows parent
// would start them: a file name of the test's choosing (the name carries the
// launch parameters) and an exact command-line text.
//
// The installer needs a display. Unless the test names one (a "DISPLAY=..."
// entry in `environment`, e.g. the XvfbServer of an earlier copy, or an
// empty one for no display), each copy gets an Xvfb of its own, never the
// caller's display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/sandbox.h"
#include "support/xvfb_server.h"

namespace vireo::testing {

struct LogLine {
  std::string function, message;
  bool operator==(const LogLine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LogLine& line);

// Every line's function and message (the text after the "(line):" header).
std::vector<LogLine> parseLog(const std::string& text);

// The lines of one function, in order.
std::vector<std::string> messagesOf(const std::vector<LogLine>& lines, const std::string& function);

class InstallerProcess {
 public:
  // Places a copy of bin/vireo-installer at C:\<relativePath> of the sandbox
  // (a hard link when it can). `environment` adds NAME=VALUE entries.
  InstallerProcess(const Sandbox& box, const std::string& relativePath,
                   std::vector<std::string> environment = {});
  ~InstallerProcess();  // ends the process if it still runs (it is ours)
  InstallerProcess(const InstallerProcess&) = delete;
  InstallerProcess& operator=(const InstallerProcess&) = delete;

  // Starts it with the text after the program name. False when it could
  // not be started.
  bool start(const std::wstring& arguments = L"");
  // The exit code; -2 when it did not end within the limit (it is then killed),
  // -3 when a signal ended it.
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // The exit code when the copy has ended, nothing while it runs (never waits).
  std::optional<int> exitCodeIfEnded();
  void terminate();  // SIGTERM, as a logout does
  void killNow();    // SIGKILL, as a crash or the task manager does; waits for the end
  // User and system CPU the process (and the children it waited for) used,
  // known once it has ended.
  double cpuSeconds() const { return cpuSeconds_; }
  // The largest resident set of the process (or of a child it waited for),
  // in KiB, known once it has ended.
  long maxResidentKiB() const { return maxResidentKiB_; }
  pid_t pid() const { return pid_; }

  std::string logPath() const;
  std::vector<LogLine> log() const;
  // Waits until the log holds a line whose message contains `needle`.
  bool waitForLog(const std::string& needle,
                  std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

  const std::string& hostPath() const { return host_; }
  // What the copy wrote to standard error so far.
  std::string standardError() const;
  // The display the copy runs on: its own Xvfb's environment, or the one
  // the test named.
  std::vector<std::string> displayEnvironment() const;
  // The Xvfb of this copy, or null when the test named the display.
  XvfbServer* xvfb() const { return xvfb_.get(); }

 private:
  const Sandbox& box_;
  std::string relative_;
  std::string host_;
  std::vector<std::string> environment_;
  std::unique_ptr<XvfbServer> xvfb_;
  std::string stderrPath_;
  pid_t pid_ = -1;
  int exitCode_ = -1;
  double cpuSeconds_ = 0;
  long maxResidentKiB_ = 0;
};

}  // namespace vireo::testing
