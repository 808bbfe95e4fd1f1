// The folder chooser without a display: opening it only records the request;
// a test then answers it as a user would, with a folder or by cancelling.
//
//   window.click(browseButton);
//   ASSERT_NE(DuiLib::OffscreenFolderChooser::openOne(), nullptr);
//   DuiLib::OffscreenFolderChooser::openOne()->answer(L"D:\\Games");
//
// UI thread only.
#pragma once

#include <optional>

#include "ui/toolkit/folder_chooser.h"

namespace DuiLib {

class OffscreenFolderChooser : public IFolderChooser {
 public:
  OffscreenFolderChooser() = default;
  ~OffscreenFolderChooser() override;

  void open(IWindowHost* owner, const std::wstring& title, const std::wstring& startFolder,
            Chosen chosen) override;
  bool isOpen() const override { return open_; }

  // The chooser that was opened last and is still open, or null.
  static OffscreenFolderChooser* openOne();

  const std::wstring& title() const { return title_; }
  const std::wstring& startFolder() const { return startFolder_; }
  IWindowHost* owner() const { return owner_; }
  // Closes the chooser; a folder is handed to the caller, nothing means the
  // user cancelled.
  void answer(const std::optional<std::wstring>& folder);

 private:
  bool open_ = false;
  IWindowHost* owner_ = nullptr;
  std::wstring title_;
  std::wstring startFolder_;
  Chosen chosen_;
};

}  // namespace DuiLib
