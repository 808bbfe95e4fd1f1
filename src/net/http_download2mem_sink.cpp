/*
 * Keeps a 2xx answer's body in out_, refusing any answer whose announced length, or whose running
 * total, would pass limit_, and stopping when cancel_ is set.
 */
#include "net/http_download2mem_sink.h"

#include "utility/log.h"

namespace utility {

bool CHttpDownload2MemSink::onHttpRecvHeader(std::int64_t contentLength, DWORD statusCode) {
  if (statusCode < 200 || statusCode > 299) return false;
  // A length of -1 (unknown) or 0 passes here; onHttpData then enforces the limit.
  if (contentLength > 0 && static_cast<std::uint64_t>(contentLength) > limit_) {
    VLOG(L"answer of %lld bytes refused: at most %llu are kept in memory",
         static_cast<long long>(contentLength), static_cast<unsigned long long>(limit_));
    return false;
  }
  return true;
}

bool CHttpDownload2MemSink::onHttpData(const char* data, std::uint32_t length) {
  if (cancel_.load()) return false;
  // The check comes before the append, so out_ never grows past limit_.
  if (out_.size() + length > limit_) {
    VLOG(L"the answer passes %llu bytes: refused", static_cast<unsigned long long>(limit_));
    return false;
  }
  out_.append(data, length);
  return true;
}

}  // namespace utility
