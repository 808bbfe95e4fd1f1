// Problems the platform layer meets where no caller can be told (the UI
// loop's poll failing, its wake-up lost): they go to one sink. The log
// installs itself as the sink (common::setLogHandler); until it does, they
// go to standard error.
#pragma once

#include <string>

namespace platform {

using DiagnosticSink = void (*)(const char* function, const wchar_t* text);

// Any thread; null puts standard error back.
void setDiagnosticSink(DiagnosticSink sink);

// Reports a problem under the name of the function that met it.
void reportProblem(const char* function, const std::wstring& text);

}  // namespace platform
