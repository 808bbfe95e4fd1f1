#include "ui/toolkit/gtk_ui_startup.h"

#include <cstdio>
#include <string>

#include "platform/event_loop.h"
#include "platform/event_loop_gtk.h"
#include "ui/toolkit/gtk_window_host.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace DuiLib {

bool startGtkUi() {
  std::string problem;
  if (!platform::initGtkDisplay(problem)) {
    std::fprintf(stderr, "vireo: %s\n", problem.c_str());
    std::fflush(stderr);
    VLOG(L"%ls", utility::ustring::utf8ToWide(problem).c_str());
    return false;
  }
  if (!platform::installUiLoop(platform::makeGtkEventLoop())) {
    VLOG(L"the UI loop is in use already; windows cannot be shown");
    return false;
  }
  setWindowHostFactory([] { return std::make_unique<GtkWindowHost>(); });
  return true;
}

}  // namespace DuiLib
