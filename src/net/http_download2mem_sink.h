// utility::CHttpDownload2MemSink: appends a successful answer's body to a
// string; any status outside 200 to 299, or a body past the memory limit,
// stops the request.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "net/http_client_sink.h"

namespace utility {

class CHttpDownload2MemSink : public IHttpClientSink {
 public:
  CHttpDownload2MemSink(std::string& out, const std::atomic<bool>& cancel, std::uint64_t limit)
      : out_(out), cancel_(cancel), limit_(limit) {}

  void onHttpError(int, DWORD) override {}
  bool onHttpRecvHeader(std::int64_t contentLength, DWORD statusCode) override;
  bool onHttpData(const char* data, std::uint32_t length) override;
  void onHttpComplete() override {}

 private:
  std::string& out_;
  const std::atomic<bool>& cancel_;
  std::uint64_t limit_;
};

}  // namespace utility
