/*
 * A process-wide pointer remembers the chooser opened last. The destructor clears it when it still
 * points here, and openOne returns it only while it is open.
 */
#include "ui/toolkit/offscreen_folder_chooser.h"

#include "ui/toolkit/ui_thread.h"

namespace DuiLib {
namespace {

OffscreenFolderChooser*& lastOpened() {
  static OffscreenFolderChooser* chooser = nullptr;
  return chooser;
}

}  // namespace

OffscreenFolderChooser::~OffscreenFolderChooser() {
  if (lastOpened() == this) lastOpened() = nullptr;
}

void OffscreenFolderChooser::open(IWindowHost* owner, const std::wstring& title, const std::wstring& startFolder,
                                  Chosen chosen) {
  if (!checkUiThread("OffscreenFolderChooser::open")) return;
  open_ = true;
  owner_ = owner;
  title_ = title;
  startFolder_ = startFolder;
  chosen_ = std::move(chosen);
  lastOpened() = this;
}

OffscreenFolderChooser* OffscreenFolderChooser::openOne() {
  OffscreenFolderChooser* chooser = lastOpened();
  return chooser && chooser->open_ ? chooser : nullptr;
}

void OffscreenFolderChooser::answer(const std::optional<std::wstring>& folder) {
  if (!open_) return;
  open_ = false;
  // The callback is moved out and the chooser marked closed before the call, so a callback that
  // reopens this chooser keeps its new request; cancelling simply drops the callback.
  Chosen chosen = std::move(chosen_);
  chosen_ = nullptr;
  // The callback may destroy this chooser: nothing touches it afterwards.
  if (folder && chosen) chosen(*folder);
}

}  // namespace DuiLib
