// The pictures of the skin preview: every layout the installer's windows
// open, each in the states a user sees, with the texts the windows put in
// at run time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview_window.h"

namespace skin_preview {

struct Scene {
  std::string picture;  // file name of the PNG
  std::wstring layout;
  std::wstring windowClass;
  WindowFonts fonts;
  // Puts the open window into the state shown (texts, pages, sizes).
  std::function<void(PreviewWindow&)> stage;
};

const std::vector<Scene>& allScenes();

// Opens the scene's window and stages it; null when the layout does not build.
std::unique_ptr<PreviewWindow> openScene(const Scene& scene);

// Fonts the installer's window classes register in code.
WindowFonts mainWindowFonts();
WindowFonts messageBoxFonts();

}  // namespace skin_preview
