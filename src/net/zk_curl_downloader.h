// HTTP(S) over libcurl's easy interface: GET into memory, POST a JSON body,
// GET into a file with progress. Each call owns its own easy handle, so the
// object is a cheap stack value. All calls block the calling worker thread.
//
// TLS is verified (system CA store plus the machine profile's trustedCA);
// only certificate date errors are tolerated. A transfer stops early when
// the caller's cancel token is set or its stop check answers true (Linux
// cannot kill the thread that runs it), when nothing arrives for the stall
// time-out ("curlStall", 15 s), or when it trickles below 1 KiB/s for the
// trickle window ("trickleWindow", 60 s). Addresses over 2,048 characters
// are refused, memory answers over 4 MiB and files over the size limit
// (4 GiB unless set) fail.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/transfer_limits.h"
#include "net/transfer_pace.h"

namespace utility::ufile {
class File;
}

class ZKCurlDownloader {
 public:
  // (percent 0..99, bytes received so far, total bytes expected)
  using ProgressFunc = std::function<void(int, double, double)>;
  // Asked during every transfer; true aborts it and the call fails.
  using StopCheck = std::function<bool()>;

  // `cancel` (may be null) is checked during every transfer; when it turns
  // true the transfer is aborted and the call fails.
  explicit ZKCurlDownloader(const std::atomic<bool>* cancel = nullptr) : cancel_(cancel) {}
  explicit ZKCurlDownloader(StopCheck stop) : stop_(std::move(stop)) {}

  bool downloadMemory(const std::string& url, std::string& response,
                      const std::vector<std::string>& extraHeaders);
  bool postRequest(const std::string& body, std::string& response, const std::string& url,
                   const std::vector<std::string>& extraHeaders);
  bool downloadFile(const std::wstring& path, const std::string& url, ProgressFunc progress);

  void setFileSizeLimit(std::uint64_t bytes) { fileSizeLimit_ = bytes; }

  // libcurl's global initialisation, once per process, at start-up.
  // Idempotent and thread-safe; every operation also makes sure of it.
  static void globalInit();

  // What the transfer-info callback of one operation looks at.
  struct ProgressContext {
    std::uint32_t lastReportTick = 0;  // tick of the last report
    ProgressFunc progress;             // may be empty
    const std::atomic<bool>* cancel = nullptr;
    StopCheck stop;                    // may be empty
    bool reports = false;              // false: only the stop rules are watched
    net::TransferPace pace{0, 0, 0};   // the stall and trickle rules
    const char* logName = "";          // the operation's, for the lines of the stop rules
  };

  // The file and its byte count, for writeFileCallback.
  struct FileTarget {
    utility::ufile::File* file;
    std::uint64_t written = 0;
    std::uint64_t limit;
  };

  // libcurl callbacks of downloadFile (public for libcurl's C interface).
  static std::size_t writeFileCallback(char* data, std::size_t size, std::size_t count,
                                       void* target);
  static int progressCallback(void* context, double total, double received, double, double);

 private:
  ProgressContext makeContext(const char* logName) const;

  const std::atomic<bool>* cancel_ = nullptr;
  StopCheck stop_;
  std::uint64_t fileSizeLimit_ = net::kMaxFileDownload;
};
