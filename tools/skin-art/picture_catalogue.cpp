/*
 * Collects the five groups of skin pictures in a fixed order, and renders any one picture into a
 * transparent ARGB surface of exactly its size.
 */
#include "picture_catalogue.h"

namespace skin_art {

Pictures allPictures() {
  Pictures pictures;
  addBrandingPictures(pictures);
  addButtonPictures(pictures);
  addControlPictures(pictures);
  addFramePictures(pictures);
  addSignPictures(pictures);
  return pictures;
}

cairo_surface_t* renderPicture(const Picture& picture) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  cairo_t* cr = cairo_create(surface);
  picture.draw(cr);
  cairo_destroy(cr);
  // Flushes so the drawn pixels are complete before a caller paints from or saves the surface.
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace skin_art
