/*
 * Makes folder choosers through one process-wide factory kept in a function-local static. With no
 * factory installed, or an empty one, createFolderChooser returns the offscreen chooser.
 */
#include "ui/toolkit/folder_chooser.h"

#include "ui/toolkit/offscreen_folder_chooser.h"

namespace DuiLib {
namespace {

FolderChooserFactory& factory() {
  static FolderChooserFactory f;
  return f;
}

}  // namespace

void setFolderChooserFactory(FolderChooserFactory f) { factory() = std::move(f); }

std::unique_ptr<IFolderChooser> createFolderChooser() {
  if (factory()) return factory()();
  return std::make_unique<OffscreenFolderChooser>();
}

}  // namespace DuiLib
