#include "platform/ipc_endpoint.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/code_pages.h"
#include "platform/last_error.h"
#include "platform/machine_profile.h"
#include "platform/sync_event.h"

namespace platform {
namespace {

constexpr std::uint32_t kWireMagic = 0x31504956;  // "VIP1"
constexpr int kFullQueueWaitMs = 20;

struct WireMessage {
  std::uint32_t magic;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
};
static_assert(sizeof(WireMessage) == 24);

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Fills an abstract-namespace address; returns its length for bind/connect.
socklen_t makeAddress(const std::wstring& name, sockaddr_un& address) {
  std::string text = ipcAddressName(name);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, text.data(), text.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
}

// Wakes a thread that polls the eventfd; a full counter is already readable.
void writeWakeUp(int eventFd) {
  const std::uint64_t one = 1;
  while (write(eventFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string ipcAddressName(const std::wstring& name) {
  const auto& ns = machineProfile().ns;
  std::string text = "vireo-ipc/" + std::to_string(getuid()) + "/" + (ns ? *ns : std::string()) +
                     "/" + wideToUtf8(name);
  constexpr size_t kRoom = sizeof(sockaddr_un::sun_path) - 1;
  if (text.size() <= kRoom) return text;
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(fnv1a(text)));
  return "vireo-ipc/" + std::to_string(getuid()) + "/#" + digest;
}

// What the reader thread, a flush and the endpoint's window share; it lives
// as long as any of them.
struct IpcEndpoint::Shared {
  Receiver receiver;
  WindowId window = 0;
  int socket = -1;  // the endpoint's; used by others only while it is registered

  // One reader of the socket at a time (the reader thread or a flush), so
  // that a datagram read is in the queue before the next reader looks.
  std::mutex receiving;

  // Messages handed to the UI loop and not yet delivered, in order. Each
  // one has a loop message of the window that delivers the oldest.
  std::mutex queueMutex;
  std::deque<IpcMessage> queue;
  SyncEvent drained{SyncEvent::Reset::Auto};  // the queue left its limit
  std::atomic<bool> stopping{false};

  std::size_t pending() {
    std::lock_guard<std::mutex> lock(queueMutex);
    return queue.size();
  }

  // On the UI thread, for every loop message of the endpoint's window.
  void deliverOldest() {
    IpcMessage message;
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      if (queue.empty()) return;
      message = queue.front();
      queue.pop_front();
      if (queue.size() + 1 == kIpcQueueLimit) drained.set();
    }
    receiver(message.message, message.wParam, message.lParam);
  }

  // Any thread: queue one message for the UI thread, within the limit.
  bool enqueue(const IpcMessage& message) {
    std::lock_guard<std::mutex> lock(queueMutex);
    if (queue.size() >= kIpcQueueLimit) {
      setLastError(ERROR_NOT_ENOUGH_QUOTA);
      return false;
    }
    queue.push_back(message);
    // Under the queue's lock: the loop's messages keep the queue's order.
    if (!uiLoop().postMessage(window, kDeliverOldest, 0, 0)) {
      queue.pop_back();
      return false;
    }
    return true;
  }

  static constexpr UINT kDeliverOldest = 1;
};

struct IpcEndpoint::Reader {
  std::thread thread;
};

namespace {

// The endpoints of this process that are open, for flushReceived.
std::mutex registryMutex;
std::vector<std::shared_ptr<IpcEndpoint::Shared>>& registry() {
  static auto* live = new std::vector<std::shared_ptr<IpcEndpoint::Shared>>();
  return *live;
}

// Reads one waiting datagram; nothing when none waits (or the socket failed:
// then `failed` is set). Other users' and malformed datagrams are skipped.
std::optional<IpcMessage> receiveOne(int socketFd, bool& failed) {
  const uid_t self = getuid();
  for (;;) {
    WireMessage wire;
    iovec part{&wire, sizeof wire};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got = recvmsg(socketFd, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = errno != EAGAIN && errno != EWOULDBLOCK;
      return std::nullopt;
    }
    bool fromSameUser = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred credentials;
        std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
        fromSameUser = credentials.uid == self;
      }
    }
    bool wellFormed = got == static_cast<ssize_t>(sizeof wire) && !(header.msg_flags & MSG_TRUNC) &&
                      wire.magic == kWireMagic;
    if (!fromSameUser || !wellFormed) continue;  // other users' or foreign datagrams
    return IpcMessage{wire.message, static_cast<WPARAM>(wire.wParam), static_cast<LPARAM>(wire.lParam)};
  }
}

// Moves every waiting datagram into the UI queue, within its limit; false
// when the socket failed for good. The caller holds shared.receiving.
bool receiveWaiting(IpcEndpoint::Shared& shared) {
  while (shared.pending() < kIpcQueueLimit) {
    bool failed = false;
    std::optional<IpcMessage> message = receiveOne(shared.socket, failed);
    if (!message) return !failed;
    shared.enqueue(*message);
  }
  return true;
}

void readerLoop(int stopFd, std::shared_ptr<IpcEndpoint::Shared> shared) {
  while (!shared->stopping.load()) {
    if (shared->pending() >= kIpcQueueLimit) {
      // The UI thread is far behind: leave the datagrams in the socket, so
      // that senders see a full queue, until it catches up.
      shared->drained.wait(INFINITE);
      continue;
    }
    pollfd fds[2] = {{shared->socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    std::lock_guard<std::mutex> lock(shared->receiving);
    if (!receiveWaiting(*shared)) return;
  }
}

}  // namespace

std::unique_ptr<IpcEndpoint> IpcEndpoint::create(const std::wstring& name, Receiver receiver) {
  std::unique_ptr<IpcEndpoint> endpoint(new IpcEndpoint());
  endpoint->socket_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (endpoint->socket_ < 0) {
    setLastErrorFromErrno();
    return nullptr;
  }
  int on = 1;
  // With SO_PASSCRED the kernel attaches the sender's credentials to every
  // datagram, whether or not the sender sent any.
  if (setsockopt(endpoint->socket_, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    setLastErrorFromErrno();
    return nullptr;
  }
  sockaddr_un address;
  socklen_t length = makeAddress(name, address);
  if (bind(endpoint->socket_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    if (errno == EADDRINUSE) {
      setLastError(ERROR_ALREADY_EXISTS);
    } else {
      setLastErrorFromErrno();
    }
    return nullptr;
  }
  endpoint->stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (endpoint->stopFd_ < 0) {
    setLastErrorFromErrno();
    return nullptr;
  }
  auto shared = std::make_shared<Shared>();
  shared->receiver = std::move(receiver);
  shared->socket = endpoint->socket_;
  shared->window = uiLoop().createWindow([shared](UINT, WPARAM, LPARAM) {
    shared->deliverOldest();
    return LRESULT{0};
  });
  endpoint->window_ = shared->window;
  endpoint->shared_ = shared;
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().push_back(shared);
  }
  endpoint->reader_ = std::make_unique<Reader>();
  endpoint->reader_->thread = std::thread(readerLoop, endpoint->stopFd_, shared);
  setLastError(ERROR_SUCCESS);
  return endpoint;
}

bool IpcEndpoint::post(UINT message, WPARAM wParam, LPARAM lParam) {
  return shared_->enqueue({message, wParam, lParam});
}

void IpcEndpoint::flushReceived() {
  std::lock_guard<std::mutex> lock(registryMutex);
  for (const auto& shared : registry()) {
    std::lock_guard<std::mutex> receiving(shared->receiving);
    receiveWaiting(*shared);
  }
}

void IpcEndpoint::close() {
  if (closed_) return;
  closed_ = true;
  if (reader_ && reader_->thread.joinable()) {
    shared_->stopping.store(true);
    writeWakeUp(stopFd_);
    shared_->drained.set();
    reader_->thread.join();
  }
  {
    std::lock_guard<std::mutex> lock(registryMutex);
    std::erase(registry(), shared_);
  }
  if (window_) uiLoop().destroyWindow(window_);
  // What no one will handle now: what the loop has not delivered, then what
  // is still in the socket.
  {
    std::lock_guard<std::mutex> lock(shared_->queueMutex);
    undelivered_.assign(shared_->queue.begin(), shared_->queue.end());
    shared_->queue.clear();
  }
  bool failed = false;
  while (std::optional<IpcMessage> message = receiveOne(socket_, failed)) {
    undelivered_.push_back(*message);
  }
}

std::vector<IpcMessage> IpcEndpoint::closeAndTakeUndelivered() {
  close();
  return std::move(undelivered_);
}

IpcEndpoint::~IpcEndpoint() {
  if (shared_) close();
  if (stopFd_ >= 0) ::close(stopFd_);
  if (socket_ >= 0) ::close(socket_);
}

std::unique_ptr<IpcPeer> IpcPeer::open(const std::wstring& name) {
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    setLastErrorFromErrno();
    return nullptr;
  }
  sockaddr_un address;
  socklen_t length = makeAddress(name, address);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    int error = errno;
    ::close(fd);
    if (error == ECONNREFUSED || error == ENOENT) {
      setLastError(ERROR_FILE_NOT_FOUND);
    } else {
      errno = error;
      setLastErrorFromErrno();
    }
    return nullptr;
  }
  setLastError(ERROR_SUCCESS);
  return std::unique_ptr<IpcPeer>(new IpcPeer(fd));
}

bool IpcPeer::post(UINT message, WPARAM wParam, LPARAM lParam) {
  WireMessage wire{kWireMagic, message, static_cast<std::uint64_t>(wParam),
                   static_cast<std::int64_t>(lParam)};
  // The kernel queues only about ten datagrams per receiving socket, where
  // Windows queues 10,000 messages. The receiver's reader thread empties it
  // at once, so a full socket means a burst outran that thread: wait for
  // room, but only briefly, so that a stuck receiver never holds us up.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFullQueueWaitMs);
  ssize_t sent;
  int error = 0;
  for (;;) {
    sent = send(fd_, &wire, sizeof wire, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) break;
    error = errno;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EWOULDBLOCK) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd room{fd_, POLLOUT, 0};
    poll(&room, 1, static_cast<int>(left.count()));
  }
  if (sent == static_cast<ssize_t>(sizeof wire)) return true;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    setLastError(ERROR_NOT_ENOUGH_QUOTA);
  } else if (error == ECONNREFUSED || error == ENOTCONN) {
    setLastError(ERROR_INVALID_WINDOW_HANDLE);
  } else {
    errno = error ? error : EIO;
    setLastErrorFromErrno();
  }
  return false;
}

IpcPeer::~IpcPeer() { ::close(fd_); }

}  // namespace platform
