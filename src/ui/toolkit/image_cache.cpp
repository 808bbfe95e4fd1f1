#include "ui/toolkit/image_cache.h"

#include <algorithm>

#include "ui/image/cairo_bitmap.h"
#include "ui/image/picture_decoder.h"
#include "ui/toolkit/resources.h"
#include "ui/toolkit/ui_thread.h"
#include "utility/log.h"

namespace DuiLib {

std::wstring normalizeSkinName(const std::wstring& name) {
  std::wstring n = name;
  std::replace(n.begin(), n.end(), L'\\', L'/');
  return n;
}

ImageCache& ImageCache::instance() {
  static ImageCache cache;
  return cache;
}

cairo_surface_t* ImageCache::get(const std::wstring& fileName) {
  checkUiThread("ImageCache::get");
  const std::wstring key = normalizeSkinName(fileName);
  auto found = images_.find(key);
  if (found != images_.end()) return found->second.get();
  std::shared_ptr<cairo_surface_t> surface;
  if (auto bytes = readSkinFile(key)) {
    image::Bitmap bitmap;
    if (image::decodePicture(*bytes, bitmap)) {
      surface.reset(image::toCairoSurface(bitmap).release(), cairo_surface_destroy);
    } else {
      VLOG(L"picture does not decode: %ls", key.c_str());
    }
  } else {
    VLOG(L"picture not found: %ls", key.c_str());
  }
  images_[key] = surface;
  return surface.get();
}

void ImageCache::clear() { images_.clear(); }

}  // namespace DuiLib
