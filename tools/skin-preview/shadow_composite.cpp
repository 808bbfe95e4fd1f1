/*
 * Renders the main window's setup scene and the shadow-frame scene, fits the shadow window around
 * the main window by ZKShadowBgFrame's placement, and composites both pictures over a flat desktop
 * colour into one PNG. Both windows are opened, laid out, rendered at the given scale and
 * destroyed within one call, and a result line is printed whenever both scenes exist.
 */
#include "shadow_composite.h"

#include <cairo.h>

#include <cstdio>

#include "preview_scenes.h"
#include "ui/image/cairo_bitmap.h"
#include "ui/zk_shadow_bg_frame.h"

namespace skin_preview {

namespace {

constexpr double kDesktopRgb[3] = {0x4A / 255.0, 0x55 / 255.0, 0x66 / 255.0};

// Linear search of allScenes by picture name; the pointer refers into that list, and null means no
// scene has the name.
const Scene* findScene(const std::string& picture) {
  for (const Scene& scene : allScenes()) {
    if (scene.picture == picture) return &scene;
  }
  return nullptr;
}

}  // namespace

bool writeMainWindowOnShadow(const std::filesystem::path& file, double scale) {
  const Scene* mainScene = findScene("mainframe-0-setup.png");
  const Scene* shadowScene = findScene("xml_shadowframe.png");
  if (!mainScene || !shadowScene) return false;
  std::unique_ptr<PreviewWindow> main = openScene(*mainScene);
  std::unique_ptr<PreviewWindow> shadow = openScene(*shadowScene);
  bool written = false;
  if (main && shadow) {
    const RECT place = ZKShadowBgFrame::placeAround(main->getWindowRect());
    const int width = DuiLib::rectWidth(place), height = DuiLib::rectHeight(place);
    shadow->setWindowPos(main->getHWND(), place.left, place.top, width, height, SWP_NOACTIVATE | SWP_NOREDRAW);
    // The content layout is fixed to the shadow's new size less kContentMargin so it fills the
    // resized window.
    if (DuiLib::CControlUI* content = shadow->findControl(L"contentLayout")) {
      content->setFixedWidth(width - ZKShadowBgFrame::kContentMargin);
      content->setFixedHeight(height - ZKShadowBgFrame::kContentMargin);
    }
    // Relayout has to follow the resize and the content sizing, since render draws whatever layout
    // is current.
    shadow->getManager().updateLayout(true);

    image::CairoSurface mainPicture = image::toCairoSurface(main->host()->render(scale));
    image::CairoSurface shadowPicture = image::toCairoSurface(shadow->host()->render(scale));
    // The output is the shadow's size times scale, truncated: width 300 at scale 1.5 gives 450
    // pixels. RGB24 keeps no alpha, so translucent shadow pixels end up blended over the desktop
    // colour painted first.
    image::CairoSurface out(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width * scale),
                                                       static_cast<int>(height * scale)));
    cairo_t* cr = cairo_create(out.get());
    cairo_set_source_rgb(cr, kDesktopRgb[0], kDesktopRgb[1], kDesktopRgb[2]);
    cairo_paint(cr);
    if (shadowPicture && mainPicture) {
      cairo_set_source_surface(cr, shadowPicture.get(), 0, 0);
      cairo_paint(cr);
      // Paint order matters: desktop, then shadow, then the main window, offset by the frame's
      // left and top margins and scaled like the pictures.
      cairo_set_source_surface(cr, mainPicture.get(), ZKShadowBgFrame::kLeftOfFramed * scale,
                               ZKShadowBgFrame::kAboveFramed * scale);
      cairo_paint(cr);
      written = cairo_surface_write_to_png(out.get(), file.c_str()) == CAIRO_STATUS_SUCCESS;
    }
    cairo_destroy(cr);
  }
  std::printf("%s %s\n", written ? "wrote" : "FAILED", file.c_str());
  if (shadow) shadow->destroyWindow();
  if (main) main->destroyWindow();
  return written;
}

}  // namespace skin_preview
