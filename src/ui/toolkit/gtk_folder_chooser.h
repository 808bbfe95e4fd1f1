// GTK's folder chooser (GtkFileChooserDialog in folder mode) behind the
// toolkit's folder chooser: transient for its owner window but not modal,
// so the rest of the installer stays usable while it is open. Host folders
// are turned into Windows paths through the drive table; a folder outside
// every drive comes back on the pseudo-drive Z:.
#pragma once

#include <gtk/gtk.h>

#include "ui/toolkit/folder_chooser.h"

namespace DuiLib {

class GtkFolderChooser : public IFolderChooser {
 public:
  GtkFolderChooser() = default;
  ~GtkFolderChooser() override;

  void open(IWindowHost* owner, const std::wstring& title, const std::wstring& startFolder,
            Chosen chosen) override;
  bool isOpen() const override { return dialog_ != nullptr; }

 private:
  static void onResponse(GtkDialog* dialog, gint response, gpointer self);
  void close();

  GtkWidget* dialog_ = nullptr;
  Chosen chosen_;
};

}  // namespace DuiLib
