// utility::CHttpDownload2FileSink: writes an answer's body into a file,
// from its start or, for a resumed download, after the bytes already there;
// reports progress. Only a part that starts where the file ends is appended;
// a whole answer restarts the file; a resumed file that the server says is
// complete already (416 with its size as the total) is taken as it is. The
// file never grows past the size limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "net/http_client_sink.h"
#include "net/http_download_sink.h"
#include "utility/ufile.h"

namespace utility {

class CHttpDownload2FileSink : public IHttpClientSink {
 public:
  static constexpr std::int64_t kAssumedTotal = 0xA00000;  // 10 MiB, for progress only

  CHttpDownload2FileSink(const std::wstring& path, const std::atomic<bool>& cancel,
                         IHttpDownloadSink* progress, std::int64_t startOffset,
                         std::uint64_t sizeLimit);

  void onHttpError(int stage, DWORD code) override;
  void onHttpContentRange(const ContentRange& range) override { range_ = range; }
  bool onHttpRecvHeader(std::int64_t contentLength, DWORD statusCode) override;
  bool onHttpData(const char* data, std::uint32_t length) override;
  void onHttpComplete() override;

  void closeFile() { file_.close(); }

 private:
  bool completeAlready(DWORD statusCode) const;
  // With a start offset: whether the answer continues the file, and, when
  // it does not, whether it may replace it (false: the request fails).
  bool continuesFile(DWORD statusCode) const;
  bool mayRestartFile(DWORD statusCode) const;
  bool withinLimit(std::int64_t contentLength) const;
  bool createFile();
  bool continueFile();

  utility::ufile::File file_;
  std::wstring path_;
  const std::atomic<bool>& cancel_;
  IHttpDownloadSink* progress_;
  std::int64_t received_ = 0;
  std::int64_t total_ = 0;
  std::int64_t startOffset_;
  std::uint64_t sizeLimit_;
  std::optional<ContentRange> range_;
  bool completeAlready_ = false;  // the body (an error page) is not the file's
};

}  // namespace utility
