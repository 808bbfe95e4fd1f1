// Collects what the code under test logs, in memory, instead of a log file.
//
//   vireo::testing::LogCapture log;   // installs itself as the log handler
//   ...
//   EXPECT_TRUE(log.has("BXDownloaderModel::killMainExe", L"varedori.exe running"));
//
// The captured lines are shared by every capture of the program; a new
// capture starts empty, and one handler serves all threads that log.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "utility/log.h"

namespace vireo::testing {

struct LoggedLine {
  std::string function;
  std::wstring message;
};

class LogCapture {
 public:
  LogCapture() {
    clear();
    common::setLogHandler(&LogCapture::handle);
  }
  ~LogCapture() { common::setLogHandler(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LoggedLine> lines() const {
    std::lock_guard<std::mutex> lock(mutex());
    return store();
  }

  // Messages logged under `function`, in order.
  std::vector<std::wstring> messages(const std::string& function) const {
    std::vector<std::wstring> out;
    for (const auto& line : lines()) {
      if (line.function == function) out.push_back(line.message);
    }
    return out;
  }

  // Whether `function` logged exactly `message`.
  bool has(const std::string& function, const std::wstring& message) const {
    for (const auto& m : messages(function)) {
      if (m == message) return true;
    }
    return false;
  }

  // Whether `function` logged a message that starts with `prefix`.
  bool hasPrefix(const std::string& function, const std::wstring& prefix) const {
    for (const auto& m : messages(function)) {
      if (m.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex());
    store().clear();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<LoggedLine>& store() {
    static std::vector<LoggedLine> captured;
    return captured;
  }
  static void handle(const char* function, int, const wchar_t* text) {
    std::lock_guard<std::mutex> lock(mutex());
    store().push_back({function, text});
  }
};

}  // namespace vireo::testing
