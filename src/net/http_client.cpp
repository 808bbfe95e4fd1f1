/*
 * Runs one HTTP GET through libsoup in the steps of the Windows Internet API. open makes the
 * handle and splits the address into host, port and object path. sendRequest builds the message
 * from the header map, sends it and streams the body to the sink in kReadChunk pieces. close drops
 * the handle. Between beginRequest and endRequest the request's cancellable sits in current_ under
 * requestMutex_, so interruptRequest on another thread can cancel it. Failures before the body
 * reach onHttpError with a stage and a Windows Internet error number; failures while reading the
 * body are only logged and return false.
 */
#include "net/http_client.h"

#include <libsoup/soup.h>

#include <charconv>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string_view>

#include "net/receive_watchdog.h"
#include "net/soup_handle.h"
#include "net/transfer_limits.h"
#include "net/transfer_pace.h"
#include "net/wininet_errors.h"
#include "platform/timeouts.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace utility {
namespace {

const wchar_t* const kDefaultContentType = L"application/x-www-form-urlencoded";
const wchar_t* const kDefaultUserAgent =
    L"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) "
    L"Chrome/69.0.2228.0 Safari/537.36";
constexpr std::size_t kMaxHostName = 255;

// Bytes a URL may not carry raw (spaces, controls, anything past ASCII) are
// sent percent-escaped, as a browser would.
std::string escapeUnsafeBytes(const std::string& url) {
  // Only bytes up to 0x20 and from 0x7F are escaped, so '%' itself is kept and existing escapes
  // pass through unchanged; for example a space becomes "%20" and the UTF-8 byte 0xC3 becomes
  // "%C3".
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Compares the first `length` characters without regard to case; a text shorter than `length`
// never matches.
bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix, std::size_t length) {
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  }
  return true;
}

// Gives an empty text when there is no error or no message, so logging needs no null check.
std::wstring messageOf(const GError* error) {
  return ustring::utf8ToWide(error && error->message ? error->message : "");
}

// "bytes */TOTAL", the form of a range that could not be served; libsoup
// reads only the form of a served part.
std::optional<std::int64_t> unsatisfiedRangeTotal(const char* header) {
  std::string_view text = header ? header : "";
  constexpr std::string_view kUnit = "bytes";
  if (text.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  text.remove_prefix(kUnit.size());
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.substr(0, 2) != "*/") return std::nullopt;
  text.remove_prefix(2);
  std::int64_t total = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), total);
  if (error != std::errc() || end != text.data() + text.size() || total < 0) return std::nullopt;
  return total;
}

std::optional<ContentRange> contentRangeOf(SoupMessageHeaders* headers) {
  goffset first = 0, last = 0, total = 0;
  // libsoup's parse covers the served-part form; only when it fails is the raw header tried in the
  // unsatisfied form.
  if (soup_message_headers_get_content_range(headers, &first, &last, &total)) {
    return ContentRange{first, last, total};
  }
  if (const auto unsatisfied =
          unsatisfiedRangeTotal(soup_message_headers_get_one(headers, "Content-Range"))) {
    // first and last of -1 mark an unsatisfied range, which the file sink's completeAlready tests
    // through first < 0.
    return ContentRange{-1, -1, *unsatisfied};
  }
  return std::nullopt;
}

}  // namespace

// The glib objects of one sendRequest call, owned by it and released in endRequest.
struct CHttpClient::Request {
  SoupMessage* message = nullptr;
  GCancellable* cancellable = nullptr;
  GInputStream* body = nullptr;
  std::unique_ptr<net::ReceiveWatchdog> watchdog;
};

CHttpClient::CHttpClient() = default;

CHttpClient::~CHttpClient() {
  // Nothing can run on the handle any more (a downloader waits for its
  // call), so it goes whichever thread destroys the client.
  handle_.reset();
  // The address from the last successful open is held until destruction or the next crackUrl.
  if (uri_) g_uri_unref(uri_);
}

void CHttpClient::setHeader(const std::wstring& name, const std::wstring& value) {
  headers_[name] = value;
}

void CHttpClient::removeHeader(const std::wstring& name) { headers_.erase(name); }

bool CHttpClient::open(const std::wstring& url, IHttpClientSink* sink) {
  // sink_ is set before anything can fail, so even an open failure reaches the new sink; close
  // drops any earlier handle first.
  sink_ = sink;
  close();
  handle_ = std::make_unique<net::SoupHandle>();
  if (!handle_->open()) {
    handle_.reset();
    if (sink_) sink_->onHttpError(IHttpClientSink::kStageOpen, net::wininet::kInternalError);
    return false;
  }
  // A failed split leaves the handle open but uri_ null, so a later sendRequest reports
  // kStageConnect with ERROR_INVALID_HANDLE.
  if (!crackUrl(url)) return false;
  return true;
}

bool CHttpClient::crackUrl(const std::wstring& url) {
  // The old address is released first, so a failed split leaves uri_ null rather than pointing at
  // the previous address.
  if (uri_) g_uri_unref(uri_);
  uri_ = nullptr;
  // The limit counts wide characters before escaping; escaping can make the address that is sent
  // longer than this.
  if (url.size() > net::kMaxUrlLength) {
    VLOG(L"address of %d characters refused (at most %d)", static_cast<int>(url.size()),
         static_cast<int>(net::kMaxUrlLength));
    if (sink_) sink_->onHttpError(IHttpClientSink::kStageCrackUrl, net::wininet::kInvalidUrl);
    return false;
  }
  GError* error = nullptr;
  // Escaping works on the UTF-8 bytes, so a non-ASCII character becomes the percent escapes of all
  // of its bytes.
  GUri* uri = g_uri_parse(escapeUnsafeBytes(ustring::wideToUtf8(url)).c_str(),
                          static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error);
  // Zero means accepted; every rejection below sets a nonzero Windows Internet code.
  DWORD failure = 0;
  if (!uri) {
    failure = net::wininet::kInvalidUrl;
  } else if (g_strcmp0(g_uri_get_scheme(uri), "http") != 0 &&
             g_strcmp0(g_uri_get_scheme(uri), "https") != 0) {
    failure = net::wininet::kUnrecognizedScheme;
  } else if (!g_uri_get_host(uri) || !*g_uri_get_host(uri) ||
             std::strlen(g_uri_get_host(uri)) > kMaxHostName) {
    failure = net::wininet::kInvalidUrl;
  }
  if (failure) {
    // `error` is set only when g_uri_parse fails, so scheme and host rejections log an empty
    // message.
    VLOG(L"cannot split the address %ls: %ls", url.c_str(), messageOf(error).c_str());
    g_clear_error(&error);
    if (uri) g_uri_unref(uri);
    if (sink_) sink_->onHttpError(IHttpClientSink::kStageCrackUrl, failure);
    return false;
  }
  uri_ = uri;
  secure_ = startsWithNoCase(url, L"https://", 8);
  hostName_ = ustring::utf8ToWide(g_uri_get_host(uri));
  const int port = g_uri_get_port(uri);
  const bool https = g_strcmp0(g_uri_get_scheme(uri), "https") == 0;
  port_ = static_cast<std::uint16_t>(port > 0 ? port : https ? 443 : 80);
  std::string object = g_uri_get_path(uri);
  if (object.empty()) object.push_back('/');
  if (const char* query = g_uri_get_query(uri)) object.append("?").append(query);
  if (const char* fragment = g_uri_get_fragment(uri)) object.append("#").append(fragment);
  objectPath_ = ustring::utf8ToWide(object);
  return true;
}

std::wstring CHttpClient::buildHeaderText() {
  // The defaults are written into the map itself, so they stay for later requests and show in
  // headers().
  if (!headers_.count(L"Content-Type")) headers_[L"Content-Type"] = kDefaultContentType;
  if (!headers_.count(L"User-Agent")) headers_[L"User-Agent"] = kDefaultUserAgent;
  std::wstring text;
  for (const auto& [name, value] : headers_) text += name + L": " + value + L"\r\n";
  return text;
}

void CHttpClient::beginRequest(Request& request) {
  // The derived class's cancel token is checked under the same lock that publishes current_, so a
  // cancel issued just before the request starts is not lost.
  request.cancellable = g_cancellable_new();
  {
    std::lock_guard<std::mutex> lock(requestMutex_);
    current_ = request.cancellable;
    if (isCancelRequested()) g_cancellable_cancel(request.cancellable);
  }
  // The watchdog's timedOut() later lets the error mapping tell a receive time-out from a user
  // cancel.
  request.watchdog = std::make_unique<net::ReceiveWatchdog>(
      request.cancellable, platform::waitMs(platform::Timeout::httpReceive));
}

void CHttpClient::endRequest(Request& request) {
  if (request.body) {
    // An unread rest is dropped with the connection, not drained.
    g_input_stream_close(request.body, request.cancellable, nullptr);
    g_object_unref(request.body);
  }
  // The watchdog goes before the cancellable is unreferenced because it was given that
  // cancellable.
  request.watchdog.reset();
  {
    std::lock_guard<std::mutex> lock(requestMutex_);
    current_ = nullptr;
  }
  if (request.message) g_object_unref(request.message);
  if (request.cancellable) g_object_unref(request.cancellable);
}

void CHttpClient::interruptRequest() {
  std::lock_guard<std::mutex> lock(requestMutex_);
  // Only the request in progress is cancelled; with none, nothing happens and later requests are
  // unaffected.
  if (current_) g_cancellable_cancel(current_);
}

bool CHttpClient::sendRequest() {
  if (!handle_ || !uri_) {
    if (sink_) sink_->onHttpError(IHttpClientSink::kStageConnect, ERROR_INVALID_HANDLE);
    return false;
  }
  net::SoupHandle::ContextScope scope(handle_->context());
  Request request;
  request.message = soup_message_new_from_uri(SOUP_METHOD_GET, uri_);
  if (!request.message) {
    if (sink_) sink_->onHttpError(IHttpClientSink::kStageConnect, net::wininet::kInvalidUrl);
    return false;
  }
  // Called only for its side effect of adding the defaults to the map; the returned text is not
  // used.
  buildHeaderText();
  SoupMessageHeaders* sent = soup_message_get_request_headers(request.message);
  for (const auto& [name, value] : headers_) {
    soup_message_headers_append(sent, ustring::wideToUtf8(name).c_str(),
                                ustring::wideToUtf8(value).c_str());
  }
  // Accept goes only into this message's headers, not into the map.
  if (!headers_.count(L"Accept")) soup_message_headers_append(sent, "Accept", "*/*");
  // TLS refusals from an earlier request are cleared so the error mapping below sees only this
  // request's.
  handle_->tls().clearRefused();
  handle_->tls().attach(request.message);

  beginRequest(request);
  GError* error = nullptr;
  request.body =
      soup_session_send(handle_->session(), request.message, request.cancellable, &error);
  bool ok = false;
  if (!request.body) {
    const DWORD code = net::wininet::fromGError(
        error, {request.watchdog->timedOut(), handle_->tls().refusedErrors()});
    VLOG(L"send request error %d, %ls", code, messageOf(error).c_str());
    g_clear_error(&error);
    if (sink_) sink_->onHttpError(IHttpClientSink::kStageSend, code);
  } else {
    ok = readBody(request);
  }
  // Runs on success and failure alike, releasing the body, watchdog and message.
  endRequest(request);
  return ok;
}

bool CHttpClient::readBody(Request& request) {
  const DWORD status = soup_message_get_status(request.message);
  // A status of 0 means the answer carried no status line.
  if (status == 0) {
    if (sink_) sink_->onHttpError(IHttpClientSink::kStageStatus, net::wininet::kHeaderNotFound);
    return false;
  }
  // Chunked and close-delimited answers have no length; a real 0 has one.
  SoupMessageHeaders* received = soup_message_get_response_headers(request.message);
  // A Content-Length of 0 gives 0, but chunked or close-delimited answers give -1.
  const std::int64_t length =
      soup_message_headers_get_encoding(received) == SOUP_ENCODING_CONTENT_LENGTH
          ? soup_message_headers_get_content_length(received)
          : -1;
  if (sink_) {
    if (const auto range = contentRangeOf(received)) sink_->onHttpContentRange(*range);
    // A sink that refuses the header ends the request with false and no onHttpError.
    if (!sink_->onHttpRecvHeader(length, status)) return false;
  }
  VLOG_AS("utility::CHttpClient::sendRequest", L"total %lld", static_cast<long long>(length));

  // The receive time-out (the watchdog) ends a stall; this ends a trickle.
  net::TransferPace pace = net::TransferPace::forDownloads(0);
  std::int64_t bodyBytes = 0;
  // The buffer is reused by later requests on this object.
  buffer_.resize(kReadChunk);
  for (;;) {
    GError* error = nullptr;
    const gssize n = g_input_stream_read(request.body, buffer_.data(), buffer_.size(),
                                         request.cancellable, &error);
    // Every return of the read counts as progress for the watchdog, including an error or the end
    // of the body.
    request.watchdog->progressed();
    if (n < 0) {
      VLOG(L"read error %d, %ls",
           net::wininet::fromGError(error, {request.watchdog->timedOut(), {}}),
           messageOf(error).c_str());
      g_clear_error(&error);
      return false;
    }
    if (n == 0) {
      // With "Connection: close" a body cut short ends like a whole one.
      if (length >= 0 && bodyBytes != length) {
        VLOG(L"the body ended after %lld of %lld bytes", static_cast<long long>(bodyBytes),
             static_cast<long long>(length));
        return false;
      }
      if (sink_) sink_->onHttpComplete();
      return true;
    }
    bodyBytes += n;
    // The pace sees the running total of body bytes, not the size of this chunk.
    if (pace.observe(static_cast<std::uint64_t>(bodyBytes)) ==
        net::TransferPace::Verdict::Trickling) {
      VLOG(L"less than %d bytes per second for %d ms: the request ends",
           static_cast<int>(pace.floorBytesPerSecond()), static_cast<int>(pace.windowMs()));
      return false;
    }
    // n never exceeds kReadChunk, so the cast to 32 bits keeps the count.
    if (sink_ && !sink_->onHttpData(buffer_.data(), static_cast<std::uint32_t>(n))) return false;
  }
}

// Only the handle goes; the address, header map, host name and port stay until the next open.
void CHttpClient::close() { handle_.reset(); }

}  // namespace utility
