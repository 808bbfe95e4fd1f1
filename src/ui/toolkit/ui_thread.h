// The toolkit lives on the UI thread. checkUiThread logs (once per place)
// when a toolkit object is used from another thread, which is a bug of the
// caller: windows are reached from workers only by posting to their handle.
#pragma once

namespace DuiLib {

// True on the UI thread; otherwise logs `where` and returns false.
bool checkUiThread(const char* where);

}  // namespace DuiLib
