/*
 * Fetches with libcurl easy handles: a GET or POST into a bounded memory buffer that is then
 * copied into a string, or a GET into a file bounded by fileSizeLimit_. Each call builds its own
 * handle, applies the common options (redirects, no connection reuse, TLS verification, no proxy
 * in a sandbox) and a ProgressContext. That context carries the cancel token, the stop predicate
 * and a TransferPace, so every transfer ends on cancel, stall or trickle. File downloads also
 * report a percentage through progressCallback, at most about once a second.
 */
#include "net/zk_curl_downloader.h"

#include <curl/curl.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "net/curl_tls.h"
#include "net/transfer_limits.h"
#include "platform/clock.h"
#include "platform/last_error.h"
#include "platform/machine_profile.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/ustring.h"

namespace {

const char* const kFormContentType = "Content-Type: application/x-www-form-urlencoded";
const char* const kJsonContentType = "Content-Type:application/json;charset=UTF-8";
const char* const kUserAgent =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/69.0.2228.0 Safari/537.36";

constexpr std::uint32_t kConnectTimeoutMs = 8000;
// Used only by downloadMemory as a whole-transfer time-out; postRequest sets none, and only the
// stall and trickle rules bound it.
constexpr std::uint32_t kMemoryTimeoutMs = 8000;
constexpr long kMaxFileRedirects = 5;
constexpr curl_off_t kMaxFileSpeed = 0x1400000;  // 20 MiB/s
// A new progress report needs more than this many milliseconds since the last one.
constexpr std::uint32_t kReportIntervalMs = 1000;

// The response of a memory request, grown with realloc.
struct MemoryBuffer {
  // 32 bits suffice, because appends past kMaxMemoryAnswer are refused before the size grows.
  char* data = nullptr;
  std::uint32_t size = 0;
  ~MemoryBuffer() { std::free(data); }
};

// An easy handle and its header list; the list is freed after the handle.
struct EasyHandle {
  // Null when curl_easy_init fails; every caller checks it before use.
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  ~EasyHandle() {
    if (curl) curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
  }
  void addHeader(const std::string& line) { headers = curl_slist_append(headers, line.c_str()); }
};

// Returns n on success, and 0 otherwise, which makes libcurl fail the transfer with a write error.
// Example: 4,190,000 bytes held plus a 16,384-byte chunk is 4,206,384, above 4,194,304, so the
// chunk is refused.
std::size_t appendToBuffer(const char* logName, char* data, std::size_t size, std::size_t count,
                           MemoryBuffer* buffer) {
  const std::size_t n = size * count;
  if (n == 0) return 0;
  const std::uint64_t wanted = static_cast<std::uint64_t>(buffer->size) + n;
  if (wanted > net::kMaxMemoryAnswer) {
    VLOG_AS(logName, L"the answer passes %llu bytes: refused",
            static_cast<unsigned long long>(net::kMaxMemoryAnswer));
    return 0;  // libcurl ends the transfer with a write error
  }
  // Past the 32-bit count, ask for a size no allocator grants.
  const std::size_t request = wanted > UINT32_MAX ? SIZE_MAX : static_cast<std::size_t>(wanted);
  void* grown = std::realloc(buffer->data, request);
  if (!grown) {
    VLOG_AS(logName, L"not enough memory error %d", platform::setLastErrorFromErrno());
    return 0;  // libcurl ends the transfer with a write error
  }
  // data and size change only after realloc succeeds; on failure the old block stays and the
  // destructor frees it.
  buffer->data = static_cast<char*>(grown);
  std::copy(data, data + n, buffer->data + buffer->size);
  buffer->size = static_cast<std::uint32_t>(wanted);
  return n;
}

// The two write callbacks differ only in the name they log under.
std::size_t WriteMemoryCallback(char* data, std::size_t size, std::size_t count, void* buffer) {
  return appendToBuffer("WriteMemoryCallback", data, size, count,
                        static_cast<MemoryBuffer*>(buffer));
}

std::size_t WriteMemoryCallbackPost(char* data, std::size_t size, std::size_t count,
                                    void* buffer) {
  return appendToBuffer("WriteMemoryCallbackPost", data, size, count,
                        static_cast<MemoryBuffer*>(buffer));
}

// Whether a transfer must end now: its caller stops it, or it stalls or
// trickles. Logged under the operation's name.
bool mustEnd(ZKCurlDownloader::ProgressContext& context, curl_off_t received, curl_off_t sent) {
  // Order: cancel token, then the stop predicate, then pace. The pace sample is received plus
  // sent, so a POST's upload also counts as movement.
  if (context.cancel && context.cancel->load()) return true;
  if (context.stop && context.stop()) return true;
  switch (context.pace.observe(static_cast<std::uint64_t>(received + sent))) {
    case net::TransferPace::Verdict::Moving:
      return false;
    case net::TransferPace::Verdict::Stalled:
      VLOG_AS(context.logName, L"nothing arrived for %d ms: the transfer ends",
              static_cast<int>(context.pace.stallMs()));
      return true;
    case net::TransferPace::Verdict::Trickling:
      VLOG_AS(context.logName, L"less than %d bytes per second for %d ms: the transfer ends",
              static_cast<int>(context.pace.floorBytesPerSecond()),
              static_cast<int>(context.pace.windowMs()));
      return true;
  }
  // Any verdict outside the three also ends the transfer.
  return true;
}

// Called by libcurl during every transfer, at least about once a second
// even when nothing arrives.
int transferInfo(void* data, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* context = static_cast<ZKCurlDownloader::ProgressContext*>(data);
  // A nonzero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
  if (mustEnd(*context, received, sent)) return 1;
  // reports is set only by downloadFile, so memory transfers never call progressCallback.
  if (!context->reports) return 0;
  return ZKCurlDownloader::progressCallback(context, static_cast<double>(total),
                                            static_cast<double>(received), 0, 0);
}

// A libcurl operation may only fetch an address the platform could hold.
bool acceptableUrl(const char* logName, const std::string& url) {
  // Checked before any option is set. Example: 2048 characters pass and 2049 are refused.
  if (url.size() <= net::kMaxUrlLength) return true;
  VLOG_AS(logName, L"address of %d characters refused (at most %d)", static_cast<int>(url.size()),
          static_cast<int>(net::kMaxUrlLength));
  return false;
}

void setCommonOptions(CURL* curl, ZKCurlDownloader::ProgressContext& context) {
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  // Each transfer closes its connection afterwards; NOSIGNAL keeps libcurl from using signals for
  // its time-outs in a threaded process.
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A sandbox (machine profile) never leaves the machine: no proxy from the
  // environment either.
  if (platform::machineProfile().active()) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  net::curl_tls::applyVerification(curl);
  // Without NOPROGRESS at 0, libcurl never calls the transfer-info function, and the cancel, stall
  // and trickle checks would never run.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, transferInfo);
  // The context lives in the calling function's frame and must outlive curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
}

void setHeaders(EasyHandle& handle, const char* contentType,
                const std::vector<std::string>& extraHeaders) {
  // The content type goes first, then the user agent, then the caller's lines; the list is owned
  // by the handle and freed after curl_easy_cleanup.
  handle.addHeader(contentType);
  handle.addHeader(kUserAgent);
  for (const auto& line : extraHeaders) handle.addHeader(line);
  curl_easy_setopt(handle.curl, CURLOPT_HTTPHEADER, handle.headers);
}

// Steps 3 to 6 shared by the GET into memory and the POST.
bool performIntoMemory(const char* logName, CURL* curl, MemoryBuffer& buffer,
                       std::string& response) {
  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    VLOG_AS(logName, L"curl download error %ls",
            utility::ustring::ansiToWide(curl_easy_strerror(code)).c_str());
    return false;
  }
  VLOG_AS(logName, L"curl download sucess %d", static_cast<int>(buffer.size));
  // response is replaced, not appended to, and is left untouched on failure; a null buffer (empty
  // body) becomes an empty string.
  response.assign(buffer.size ? buffer.data : "", buffer.size);
  return true;
}

}  // namespace

void ZKCurlDownloader::globalInit() {
  static std::once_flag once;
  // call_once makes the process-wide init run a single time even when threads race.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ZKCurlDownloader::ProgressContext ZKCurlDownloader::makeContext(const char* logName) const {
  ProgressContext context;
  context.cancel = cancel_;
  context.stop = stop_;
  context.logName = logName;
  // The stall limit is the profile-scaled "curlStall" value; the window and floor come from
  // forDownloads.
  context.pace =
      net::TransferPace::forDownloads(platform::scaledWaitMs("curlStall", net::kCurlStallMs));
  return context;
}

bool ZKCurlDownloader::downloadMemory(const std::string& url, std::string& response,
                                      const std::vector<std::string>& extraHeaders) {
  constexpr const char* kLogName = "ZKCurlDownloader::downloadMemory";
  globalInit();
  EasyHandle handle;
  if (!handle.curl) {
    VLOG(L"curl init error");
    return false;
  }
  if (!acceptableUrl(kLogName, url)) return false;
  MemoryBuffer buffer;
  ProgressContext context = makeContext(kLogName);
  CURL* curl = handle.curl;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
  setCommonOptions(curl, context);
  setHeaders(handle, kFormContentType, extraHeaders);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(platform::scaledWaitMs("curlConnect", kConnectTimeoutMs)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(platform::scaledWaitMs("curlMemory", kMemoryTimeoutMs)));
  // Refuses at once when the server announces a larger length; appendToBuffer covers bodies
  // without a length.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(net::kMaxMemoryAnswer));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  return performIntoMemory(kLogName, curl, buffer, response);
}

bool ZKCurlDownloader::postRequest(const std::string& body, std::string& response,
                                   const std::string& url,
                                   const std::vector<std::string>& extraHeaders) {
  constexpr const char* kLogName = "ZKCurlDownloader::postRequest";
  VLOG(L"ZKCurlDownloader::postRequest start");
  globalInit();
  EasyHandle handle;
  if (!handle.curl) {
    VLOG(L"curl init error");
    return false;
  }
  if (!acceptableUrl(kLogName, url)) return false;
  // CURLOPT_POSTFIELDS does not copy the data, so utf8Body must live until performIntoMemory
  // returns, which it does in this frame.
  const std::string utf8Body = utility::ustring::ansiToUtf8(body);
  MemoryBuffer buffer;
  ProgressContext context = makeContext(kLogName);
  CURL* curl = handle.curl;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteMemoryCallbackPost);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
  setCommonOptions(curl, context);
  setHeaders(handle, kJsonContentType, extraHeaders);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, utf8Body.data());
  // An explicit size sends the body as given, embedded zero bytes included, instead of measuring
  // it with strlen.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(utf8Body.size()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(platform::scaledWaitMs("curlConnect", kConnectTimeoutMs)));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(net::kMaxMemoryAnswer));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  return performIntoMemory(kLogName, curl, buffer, response);
}

bool ZKCurlDownloader::downloadFile(const std::wstring& path, const std::string& url,
                                    ProgressFunc progress) {
  constexpr const char* kLogName = "ZKCurlDownloader::downloadFile";
  VLOG(L"ZKCurlDownloader::downloadfile start");
  globalInit();
  EasyHandle handle;
  if (!handle.curl) {
    VLOG(L"curl init error");
    return false;
  }
  if (!acceptableUrl(kLogName, url)) return false;
  utility::ufile::File file;
  if (!file.create(path)) {
    VLOG(L"openfile error path : %ls. %d", path.c_str(), platform::getLastError());
    return false;
  }
  // Counts bytes written from zero, so the limit applies to this body alone.
  FileTarget target{&file, 0, fileSizeLimit_};
  ProgressContext context = makeContext(kLogName);
  context.progress = std::move(progress);
  context.reports = true;
  CURL* curl = handle.curl;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeFileCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
  setCommonOptions(curl, context);
  // At most 5 redirects for files; memory requests keep libcurl's default.
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxFileRedirects);
  setHeaders(handle, kFormContentType, {});
  curl_easy_setopt(curl, CURLOPT_MAX_RECV_SPEED_LARGE, kMaxFileSpeed);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(fileSizeLimit_));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());

  const CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    VLOG(L"download error %ls", utility::ustring::utf8ToWide(curl_easy_strerror(code)).c_str());
  }
  // The file is closed on both paths; a failed download leaves what was written on disk.
  file.close();
  if (code != CURLE_OK) {
    VLOG(L"curl download file error %ls",
         utility::ustring::ansiToWide(curl_easy_strerror(code)).c_str());
    return false;
  }
  VLOG(L"curl download  file sucess");
  return true;
}

std::size_t ZKCurlDownloader::writeFileCallback(char* data, std::size_t size, std::size_t count,
                                                void* target) {
  auto* file = static_cast<FileTarget*>(target);
  const std::size_t n = size * count;
  // File::write takes a 32-bit length, so a larger chunk is refused.
  if (n > UINT32_MAX) return 0;
  // Example with the 4 GiB limit (4,294,967,296): 4,294,950,000 written plus 16,384 fits, but the
  // next chunk of the same size does not, and returns 0.
  if (file->written + n > file->limit) {
    // A body without a length, or longer than it said.
    VLOG_AS("ZKCurlDownloader::downloadFile", L"the body passes the size limit of %llu bytes",
            static_cast<unsigned long long>(file->limit));
    return 0;
  }
  // A failed write returns 0, which libcurl turns into a write error.
  if (!file->file->write(data, static_cast<std::uint32_t>(n))) return 0;
  file->written += n;
  return n;
}

int ZKCurlDownloader::progressCallback(void* data, double total, double received, double,
                                       double) {
  // A total of zero means the length is unknown, and skipping it also avoids dividing by zero
  // below.
  if (total > -0.1 && total < 0.1) return 0;  // the length is not known (yet)
  auto* context = static_cast<ProgressContext*>(data);
  const std::uint32_t now = platform::tickCount();
  // Unsigned subtraction keeps the interval right across a tick-count wrap.
  if (now - context->lastReportTick <= kReportIntervalMs) return 0;
  context->lastReportTick = now;
  if (!context->progress) return 0;
  // Capped at 99, so this callback never reports 100. Example: 5,000,000 of 10,000,000 bytes
  // reports 50.
  int percent = static_cast<int>(received / total * 100);
  if (percent > 99) percent = 99;
  context->progress(percent, received, total);
  return 0;
}
