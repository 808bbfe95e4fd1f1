/*
 * Carries window messages between processes through a platform endpoint (receiving role) or a peer
 * (sending role), each held by one WindowIPC object. create gives each new endpoint a fresh
 * number; the endpoint's callback passes that number with every message to windowProcedure, which
 * hands it to the stored handler. open finds another process's endpoint, and post sends to
 * whichever of the two is stored. closeWindow tears down both roles and logs the messages that
 * were never delivered; create, open and the destructor all call it first.
 */
#include "utility/window_ipc.h"

#include "platform/code_pages.h"
#include "platform/ipc_endpoint.h"
#include "platform/last_error.h"
#include "utility/log.h"

namespace utility {

WindowIPC::WindowIPC() = default;

WindowIPC::~WindowIPC() { closeWindow(); }

void WindowIPC::flushReceived() { platform::IpcEndpoint::flushReceived(); }

void WindowIPC::closeWindow() {
  if (endpoint_) {
    // Messages the endpoint took in but never delivered are logged one by one before it is
    // destroyed.
    for (const platform::IpcMessage& m : endpoint_->closeAndTakeUndelivered()) {
      VLOG(L"message %u (wParam %lld) arrived but was not handled: the message loop had ended",
           m.message, static_cast<long long>(m.wParam));
    }
  }
  endpoint_.reset();
  peer_.reset();
  window_ = 0;
  handler_ = nullptr;
}

bool WindowIPC::create(const std::wstring& className, IWindowIPCHandle* handler) {
  closeWindow();
  // The callback captures this number, so a message from an endpoint replaced by a later create no
  // longer matches window_ and is dropped.
  std::uint64_t window = ++lastWindow_;
  auto endpoint = platform::IpcEndpoint::create(
      className, [this, window](UINT message, WPARAM wParam, LPARAM lParam) {
        windowProcedure(window, message, wParam, lParam);
      });
  if (!endpoint) return false;
  endpoint_ = std::move(endpoint);
  window_ = window;
  handler_ = handler;
  return true;
}

bool WindowIPC::open(const std::wstring& className, const std::wstring& windowName) {
  closeWindow();
  // The receiving windows have an empty window name, so a named search
  // finds nothing.
  if (!windowName.empty()) {
    // The refusal clears the last error, so the caller sees no system error code.
    platform::setLastError(ERROR_SUCCESS);
    return false;
  }
  peer_ = platform::IpcPeer::open(className);
  if (peer_) return true;
  DWORD error = platform::getLastError();
  // ERROR_FILE_NOT_FOUND only means that no receiving window exists, so it is not logged.
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
    VLOG(L"className:%ls, windowName:%ls, error:%d", className.c_str(), windowName.c_str(),
         static_cast<int>(error));
  }
  return false;
}

bool WindowIPC::post(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only one of the two is ever set, because create and open each start with closeWindow.
  if (peer_) return peer_->post(message, wParam, lParam);
  if (endpoint_) return endpoint_->post(message, wParam, lParam);
  return false;
}

LRESULT WindowIPC::windowProcedure(std::uint64_t window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only numbers above WM_USER and WM_COPYDATA reach the handler, and only for the current window.
  if (message > WM_USER || message == WM_COPYDATA) {
    if (window == window_ && handler_) handler_->onHandleWindowIPC(message, wParam, lParam);
    return 0;
  }
  return 0;  // everything else: the default procedure, which does nothing here
}

}  // namespace utility
