/*
 * Connects the preview window to the toolkit's window base: the layout and class name come from
 * the constructor, the class's fonts are registered when the window initialises, and the
 * installer's custom image class is built as a plain control.
 */
#include "preview_window.h"

#include "ui/toolkit/control_ui.h"

namespace skin_preview {

namespace {
constexpr const wchar_t* kFace = L"微软雅黑";
}

PreviewWindow::PreviewWindow(std::wstring layout, std::wstring className, WindowFonts fonts)
    : layout_(std::move(layout)), className_(std::move(className)), fonts_(std::move(fonts)) {}

bool PreviewWindow::open() {
  if (!create(0, L"", WS_POPUP, 0)) return false;
  centerWindow();
  showWindow(true, false);
  return true;
}

DuiLib::OffscreenWindowHost* PreviewWindow::host() const {
  // Null when the window's host is not the offscreen one; the caller then counts the picture as
  // failed.
  return dynamic_cast<DuiLib::OffscreenWindowHost*>(getHost());
}

void PreviewWindow::initWindow() {
  if (fonts_.defaultSize > 0) setDefaultFont(kFace, fonts_.defaultSize);
  // Font ids follow the vector's order, so sizes[1] becomes font 1.
  for (size_t id = 0; id < fonts_.sizes.size(); ++id) addFont(static_cast<int>(id), kFace, fonts_.sizes[id]);
}

DuiLib::CControlUI* PreviewWindow::createControl(const std::wstring& className) {
  // Every other class name gets null.
  if (className == L"BXImageControl") return new DuiLib::CControlUI();
  return nullptr;
}

}  // namespace skin_preview
