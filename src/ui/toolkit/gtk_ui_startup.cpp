#include "ui/toolkit/gtk_ui_startup.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <thread>
#include <string>

#include "platform/event_loop.h"
#include "platform/event_loop_gtk.h"
#include "ui/toolkit/gtk_folder_chooser.h"
#include "ui/toolkit/gtk_window_host.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace DuiLib {

namespace {

// Fontconfig reads its configuration and matches the window font the first
// time text is laid out; done on a helper thread while the first window is
// built, it is ready by the first frame. Fontconfig is thread-safe; the
// thread ends within milliseconds, long before the program does.
void warmFontsMeanwhile() {
  std::thread([] {
    FcInit();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("WenQuanYi Micro Hei"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
  }).detach();
}

}  // namespace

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
  setFolderChooserFactory([] { return std::make_unique<GtkFolderChooser>(); });
  warmFontsMeanwhile();
  return true;
}

}  // namespace DuiLib
