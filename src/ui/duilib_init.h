// Prepares the skinned toolkit before any window exists: its language
// ("zh_CN"), its files (the skin package embedded in the program as resource
// "ZIPRES" 129, with loose files of the "skin" folder next to the executable
// over it) and the multi-language table. Called once by start-up, on the UI
// thread, which must be the dispatcher's.
#pragma once

#include <string>
#include <string_view>

void duilibInit2();

namespace skin_setup {

// duilibInit2's steps with their inputs given: the executable's folder
// (ends with "\") and the package's bytes (empty: no package).
void prepare(const std::wstring& moduleFolder, std::string_view packageBytes);

}  // namespace skin_setup
