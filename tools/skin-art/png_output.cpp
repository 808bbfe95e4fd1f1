/*
 * Saves Cairo surfaces as PNG files, first creating any missing parent folders, and saves a whole
 * catalogue by rendering, writing and freeing each picture in turn.
 */
#include "png_output.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace skin_art {

bool writePng(cairo_surface_t* surface, const std::string& path) {
  const std::filesystem::path target(path);
  std::error_code error;
  // A bare file name has no parent, so nothing is created and `error` stays clear.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "vireo-skin-art: cannot create %s: %s\n",
                 target.parent_path().c_str(), error.message().c_str());
    return false;
  }
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "vireo-skin-art: cannot write %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    return false;
  }
  return true;
}

bool writeAllPictures(const Pictures& pictures, const std::string& folder) {
  for (const Picture& picture : pictures) {
    cairo_surface_t* surface = renderPicture(picture);
    const bool written = writePng(surface, folder + "/" + picture.name);
    cairo_surface_destroy(surface);
    // Stops at the first failed picture, so later pictures are not written; the failed picture's
    // surface is already freed.
    if (!written) return false;
  }
  return true;
}

}  // namespace skin_art
