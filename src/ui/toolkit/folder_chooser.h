// The folder chooser: a window of the desktop in which the user picks a
// folder. It does not block: the caller goes on, and a confirmed choice
// arrives later as a callback on the UI thread. The GTK start-up installs
// GTK's chooser (gtk_folder_chooser.h); without it the offscreen chooser
// (offscreen_folder_chooser.h) stands in, which a test answers.
//
//   chooser_ = DuiLib::createFolderChooser();
//   chooser_->open(getHost(), L"请选择安装路径", L"C:\\",
//                  [this](const std::wstring& folder) { onFolderChosen(folder); });
//
// Folders are Windows paths (the platform's drive table turns them into
// host paths and back). Destroying the chooser closes it without a call.
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace DuiLib {

class IWindowHost;

class IFolderChooser {
 public:
  using Chosen = std::function<void(const std::wstring& folder)>;

  virtual ~IFolderChooser() = default;
  // Shows the chooser above `owner` (may be null), titled `title`, starting
  // in `startFolder`. Only a confirmed folder calls `chosen`; cancelling
  // calls nothing. Opening it while it is open brings it to the front (the
  // new callback replaces the old one).
  virtual void open(IWindowHost* owner, const std::wstring& title, const std::wstring& startFolder,
                    Chosen chosen) = 0;
  virtual bool isOpen() const = 0;
};

using FolderChooserFactory = std::function<std::unique_ptr<IFolderChooser>()>;
// Makes the choosers created from now on; the GTK start-up installs its own.
void setFolderChooserFactory(FolderChooserFactory factory);
// A new chooser (the offscreen one unless a factory was installed).
std::unique_ptr<IFolderChooser> createFolderChooser();

}  // namespace DuiLib
