/*
 * Puts a non-modal GtkFileChooserDialog in folder mode behind IFolderChooser. open makes the
 * dialog only once and keeps only the newest callback, then sizes it and centres it. onResponse
 * turns an accepted host folder into a Windows path, closes the dialog and only then calls the
 * callback. close clears the callback and disconnects this object's handlers before it destroys
 * the dialog, so no response can reach a chooser that is gone. The destructor runs close.
 */
#include "ui/toolkit/gtk_folder_chooser.h"

#include <algorithm>

#include "platform/drives.h"
#include "ui/toolkit/gtk_window_host.h"
#include "ui/toolkit/ui_thread.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace DuiLib {
namespace {

// GTK's default size for the dialog is larger than small screens.
constexpr int kPreferredWidth = 720;
// With no monitor found, this size stands in as the work area: the dialog becomes 648x432, nine
// tenths of 720x480, placed at the origin.
constexpr int kPreferredHeight = 480;

}  // namespace

GtkFolderChooser::~GtkFolderChooser() { close(); }

void GtkFolderChooser::open(IWindowHost* owner, const std::wstring& title, const std::wstring& startFolder,
                            Chosen chosen) {
  // Off the UI thread the call does nothing, and the new callback is not stored either.
  if (!checkUiThread("GtkFolderChooser::open")) return;
  // The callback is replaced even when the dialog is already open, so only the latest caller hears
  // of the choice.
  chosen_ = std::move(chosen);
  if (dialog_) {
    gtk_window_present(GTK_WINDOW(dialog_));
    return;
  }
  // Only a GTK host has a widget the dialog can be transient for. Any other owner, or none, leaves
  // it without a parent and centred on its monitor.
  auto* ownerHost = dynamic_cast<GtkWindowHost*>(owner);
  GtkWindow* parent = ownerHost && ownerHost->widget() ? GTK_WINDOW(ownerHost->widget()) : nullptr;
  dialog_ = gtk_file_chooser_dialog_new(utility::ustring::wideToUtf8(title).c_str(), parent,
                                        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL,
                                        "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog_), FALSE);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog_), TRUE);
  // When hostPath gives an empty string, GTK's own start folder is kept.
  const std::string start = platform::hostPath(startFolder);
  if (!start.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog_), start.c_str());
  g_signal_connect(dialog_, "response", G_CALLBACK(&GtkFolderChooser::onResponse), this);
  gtk_widget_show(dialog_);
  // The dialog picks a size of its own on showing, larger than small
  // screens: fit it to the screen and centre it on its owner (without a
  // window manager nobody else places it).
  GdkDisplay* display = gtk_widget_get_display(dialog_);
  // The monitor is looked up from the dialog's GdkWindow, which exists only once the widget has
  // been shown.
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(dialog_));
  GdkRectangle area{0, 0, kPreferredWidth, kPreferredHeight};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  // Example: a 1366x768 work area keeps 720x480, while an 800x480 one gives min(720, 720) by
  // min(480, 432), so 720x432.
  const int width = std::min(kPreferredWidth, area.width * 9 / 10);
  const int height = std::min(kPreferredHeight, area.height * 9 / 10);
  gtk_window_resize(GTK_WINDOW(dialog_), width, height);
  int centreX = area.x + area.width / 2, centreY = area.y + area.height / 2;
  if (ownerHost) {
    const RECT rc = ownerHost->getRect();
    centreX = (rc.left + rc.right) / 2;
    centreY = (rc.top + rc.bottom) / 2;
  }
  // std::max keeps the clamp's upper bound at or above area.x even when the dialog is wider than
  // the area. Example: area 0..800, width 720, centreX 100 gives 100-360 = -260, which is clamped
  // into 0..80 and becomes 0.
  const int x = std::clamp(centreX - width / 2, area.x, std::max(area.x, area.x + area.width - width));
  const int y = std::clamp(centreY - height / 2, area.y, std::max(area.y, area.y + area.height - height));
  gtk_window_move(GTK_WINDOW(dialog_), x, y);
}

void GtkFolderChooser::onResponse(GtkDialog* dialog, gint response, gpointer self) {
  auto* chooser = static_cast<GtkFolderChooser*>(self);
  std::wstring folder;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      folder = platform::windowsPath(name);
      g_free(name);
    }
  }
  // The callback is taken out first because close() clears chosen_.
  Chosen chosen = std::move(chooser->chosen_);
  chooser->close();
  // The callback may destroy the chooser: nothing touches it afterwards.
  if (!folder.empty() && chosen) chosen(folder);
}

void GtkFolderChooser::close() {
  chosen_ = nullptr;
  if (!dialog_) return;
  // Handlers are disconnected before the destroy, so no signal emitted while the dialog goes away
  // reaches onResponse.
  g_signal_handlers_disconnect_by_data(dialog_, this);
  gtk_widget_destroy(dialog_);
  dialog_ = nullptr;
}

}  // namespace DuiLib
