// A tiny program that starts like the installer will with windows: it opens
// the display through the toolkit's GTK start-up (failing with a clear
// message and exit code 3 without one), then shows one toolkit window from a
// layout folder and reports on standard output what the window sees:
//
//   first-frame <monotonic ns>     after the first frame reached the screen
//   ready <x> <y> <w> <h>          the window's rectangle at that moment
//   notify <type> <control> <text> each notification (text: the control's)
//   closed <code>                  when the window is gone (then it exits 0)
//
// Usage: toolkit-gtk-probe --skin DIR --layout FILE [--exit-after-frame]
//        toolkit-gtk-probe --bare W H [--exit-after-frame]   (a plain GTK window)
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/event_loop.h"
#include "platform/event_loop_gtk.h"
#include "ui/toolkit/gtk_ui_startup.h"
#include "ui/toolkit/gtk_window_host.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/resources.h"
#include "ui/toolkit/window_impl_base.h"
#include "utility/ustring.h"

namespace {

bool exitAfterFrame = false;

class FolderSource : public DuiLib::FileSource {
 public:
  explicit FolderSource(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::string> read(const std::wstring& name) const override {
    std::ifstream in(folder_ + "/" + utility::ustring::wideToUtf8(DuiLib::normalizeSkinName(name)), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::string folder_;
};

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Reports the first frame painted after the window was shown.
void watchFirstFrame(GtkWidget* window, std::function<void()> then) {
  auto* callback = new std::function<void()>(std::move(then));
  GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
  g_signal_connect_data(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* clock, gpointer data) {
                          auto* cb = static_cast<std::function<void()>*>(data);
                          g_signal_handlers_disconnect_by_data(clock, data);
                          say("first-frame " + std::to_string(g_get_monotonic_time() * 1000));
                          (*cb)();
                          delete cb;
                        }),
                        callback, nullptr, GConnectFlags(0));
}

class ProbeWindow : public DuiLib::WindowImplBase {
 public:
  explicit ProbeWindow(std::wstring layout) : layout_(std::move(layout)) {
    // The window's own close button row: it reports, then closes as the base would.
    addNotifyTable({{L"click", L"closebtn", [this](DuiLib::TNotifyUI& msg) {
                       report(msg);
                       close(IDCANCEL);
                     }}});
  }

 protected:
  std::wstring getSkinFile() const override { return layout_; }
  std::wstring getWindowClassName() const override { return L"ProbeWindow"; }
  void notify(DuiLib::TNotifyUI& msg) override {
    if (msg.type != L"click" || !msg.sender || msg.sender->getName() != L"closebtn") report(msg);
    WindowImplBase::notify(msg);
  }
  void onFinalMessage(HWND) override {
    say("closed " + std::to_string(getCloseResult()));
    platform::postQuitMessage(0);
  }

 private:
  void report(DuiLib::TNotifyUI& msg) {
    std::string name = msg.sender ? utility::ustring::wideToUtf8(msg.sender->getName()) : "";
    std::string text = msg.sender ? utility::ustring::wideToUtf8(msg.sender->getText()) : "";
    say("notify " + utility::ustring::wideToUtf8(msg.type) + " " + name + " " + text);
  }
  std::wstring layout_;
};

int bareWindow(int width, int height) {
  std::string problem;
  if (!platform::initGtkDisplay(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 3;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) -> gboolean {
                     cairo_set_source_rgb(cr, 0x36 / 255.0, 0x36 / 255.0, 0x3D / 255.0);
                     cairo_paint(cr);
                     return TRUE;
                   }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_widget_realize(window);
  watchFirstFrame(window, [] {
    if (exitAfterFrame) gtk_main_quit();
  });
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string skin, layout;
  int bareWidth = 0, bareHeight = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--skin" && i + 1 < argc) skin = argv[++i];
    else if (a == "--layout" && i + 1 < argc) layout = argv[++i];
    else if (a == "--bare" && i + 2 < argc) {
      bareWidth = std::atoi(argv[++i]);
      bareHeight = std::atoi(argv[++i]);
    } else if (a == "--exit-after-frame") exitAfterFrame = true;
  }
  if (bareWidth > 0) return bareWindow(bareWidth, bareHeight);

  if (!DuiLib::startGtkUi()) return 3;
  DuiLib::setFileSource(std::make_shared<FolderSource>(skin));
  auto* window = new ProbeWindow(utility::ustring::utf8ToWide(layout));
  if (!window->create(0, L"probe", WS_POPUP, 0)) {
    delete window;
    say("create-failed");
    return 4;
  }
  window->centerWindow();
  auto* host = dynamic_cast<DuiLib::GtkWindowHost*>(window->getHost());
  watchFirstFrame(host->widget(), [window] {
    RECT rc = window->getWindowRect();
    say("ready " + std::to_string(rc.left) + " " + std::to_string(rc.top) + " " + std::to_string(rc.right - rc.left) +
        " " + std::to_string(rc.bottom - rc.top));
    if (exitAfterFrame) platform::postQuitMessage(0);
  });
  window->showWindow(true, true);
  return platform::uiLoop().run();
}
