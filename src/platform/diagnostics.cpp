/*
 * Sends the platform layer's problems to one sink that is swapped atomically from any thread; with
 * no sink installed, they go to standard error as UTF-8, after the function's name.
 */
#include "platform/diagnostics.h"

#include <atomic>
#include <cstdio>

#include "platform/code_pages.h"

namespace platform {
namespace {

std::atomic<DiagnosticSink> installedSink{nullptr};

}  // namespace

void setDiagnosticSink(DiagnosticSink sink) { installedSink = sink; }

void reportProblem(const char* function, const std::wstring& text) {
  if (DiagnosticSink sink = installedSink.load()) {
    sink(function, text.c_str());
    return;
  }
  std::fprintf(stderr, "%s: %s\n", function, wideToUtf8(text).c_str());
}

}  // namespace platform
