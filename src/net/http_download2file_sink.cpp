#include "net/http_download2file_sink.h"

#include "platform/last_error.h"
#include "utility/log.h"

namespace utility {
namespace {

constexpr DWORD kPartialContent = 206;
constexpr DWORD kRangeNotSatisfiable = 416;
// The file is opened as part of the header step and logs under its name.
constexpr const char* kHeaderStep = "utility::CHttpDownload2FileSink::onHttpRecvHeader";

}  // namespace

CHttpDownload2FileSink::CHttpDownload2FileSink(const std::wstring& path,
                                               const std::atomic<bool>& cancel,
                                               IHttpDownloadSink* progress,
                                               std::int64_t startOffset,
                                               std::uint64_t sizeLimit)
    : path_(path),
      cancel_(cancel),
      progress_(progress),
      startOffset_(startOffset),
      sizeLimit_(sizeLimit) {}

void CHttpDownload2FileSink::onHttpError(int stage, DWORD code) {
  file_.close();
  VLOG(L"onHttpErro %d, %d", stage, code);
}

// A resumed file that already holds the whole resource: the server cannot
// serve the range after its end and says how long the resource is.
bool CHttpDownload2FileSink::completeAlready(DWORD statusCode) const {
  return statusCode == kRangeNotSatisfiable && startOffset_ > 0 && range_ && range_->first < 0 &&
         range_->total == startOffset_;
}

bool CHttpDownload2FileSink::continuesFile(DWORD statusCode) const {
  return statusCode == kPartialContent && range_ && range_->first == startOffset_;
}

// A whole answer (the range ignored), or a part from the very start.
bool CHttpDownload2FileSink::mayRestartFile(DWORD statusCode) const {
  return statusCode != kPartialContent || (range_ && range_->first == 0);
}

bool CHttpDownload2FileSink::withinLimit(std::int64_t contentLength) const {
  if (contentLength <= 0) return true;
  return static_cast<std::uint64_t>(startOffset_) + static_cast<std::uint64_t>(contentLength) <=
         sizeLimit_;
}

bool CHttpDownload2FileSink::onHttpRecvHeader(std::int64_t contentLength, DWORD statusCode) {
  if (completeAlready(statusCode)) {
    VLOG_AS(kHeaderStep, L"the file is complete already (%lld bytes)",
            static_cast<long long>(startOffset_));
    completeAlready_ = true;
    received_ = total_ = startOffset_;
    return true;
  }
  if (statusCode < 200 || statusCode > 299) {
    VLOG(L"onHttpErro status = %d", statusCode);
    return false;
  }
  total_ = contentLength > 0 ? contentLength : kAssumedTotal;
  received_ = 0;
  if (startOffset_ > 0 && !continuesFile(statusCode)) {
    if (!mayRestartFile(statusCode)) {
      // Neither the rest of the file nor a whole one: appending it would
      // corrupt the file. The next attempt starts from 0.
      VLOG_AS(kHeaderStep, L"part from byte %lld, not %lld: not appended, the file starts again",
              static_cast<long long>(range_ ? range_->first : -1),
              static_cast<long long>(startOffset_));
      createFile();
      file_.close();
      return false;
    }
    // The server sends the whole file: appending it would corrupt the
    // download, so the file starts again.
    VLOG(L"range ignored (status %d), the download restarts from 0", statusCode);
    startOffset_ = 0;
  }
  if (!withinLimit(contentLength)) {
    VLOG_AS(kHeaderStep, L"answer of %lld bytes refused: a file is at most %llu bytes",
            static_cast<long long>(contentLength), static_cast<unsigned long long>(sizeLimit_));
    return false;
  }
  return startOffset_ > 0 ? continueFile() : createFile();
}

bool CHttpDownload2FileSink::createFile() {
  if (file_.create(path_)) return true;
  const DWORD error = platform::getLastError();
  VLOG_AS(kHeaderStep, L"create file error; filename %ls lasterror:%d", path_.c_str(), error);
  return false;
}

bool CHttpDownload2FileSink::continueFile() {
  received_ = startOffset_;
  total_ += startOffset_;
  if (file_.openReadWrite(path_, true) && file_.seekToEnd()) return true;
  const DWORD error = platform::getLastError();
  file_.close();
  VLOG_AS(kHeaderStep, L"onHttpErro create file error  %d", error);
  return false;
}

bool CHttpDownload2FileSink::onHttpData(const char* data, std::uint32_t length) {
  if (cancel_.load()) return false;
  if (completeAlready_) return true;
  if (static_cast<std::uint64_t>(received_) + length > sizeLimit_) {
    VLOG(L"the body passes the size limit of %llu bytes",
         static_cast<unsigned long long>(sizeLimit_));
    return false;
  }
  received_ += length;
  if (progress_ && !progress_->onDownloadProgress(data, length, received_, total_)) return false;
  if (file_.write(data, length)) return true;
  VLOG(L"write file error %d", platform::getLastError());
  return false;
}

void CHttpDownload2FileSink::onHttpComplete() { file_.close(); }

}  // namespace utility
