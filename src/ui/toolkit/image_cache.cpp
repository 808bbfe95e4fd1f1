/*
 * Keeps one process-wide map from normalized skin file name to a shared Cairo surface, filled
 * lazily by get. get reads the file from the skin, decodes it, converts it to a surface and stores
 * the result, null included, so a bad picture is tried and logged once. forget, forgetOutsideFile
 * and clear drop entries so the next get reads the file again.
 */
#include "ui/toolkit/image_cache.h"

#include <algorithm>

#include "ui/image/cairo_bitmap.h"
#include "ui/image/picture_decoder.h"
#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/resources.h"
#include "ui/toolkit/ui_thread.h"
#include "utility/log.h"

namespace DuiLib {

// Only backslashes change, so "a\B.png" and "a/B.png" share an entry but "a/b.png" does not.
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
  // A null surface is stored too, so a missing picture is not read again until forgotten.
  images_[key] = surface;
  return surface.get();
}

void ImageCache::forget(const std::wstring& fileName) { images_.erase(normalizeSkinName(fileName)); }

void ImageCache::forgetOutsideFile(const std::wstring& imageAttribute) {
  auto keys = parseKeyValueList(imageAttribute);
  auto file = keys.find(L"file");
  if (file == keys.end()) return;
  const std::wstring& name = file->second;
  // A second character ':' (a drive letter) or a leading slash or backslash counts as absolute;
  // relative names stay cached.
  const bool absolute = (name.size() > 1 && name[1] == L':') || (!name.empty() && (name[0] == L'/' || name[0] == L'\\'));
  if (absolute) forget(name);
}

void ImageCache::clear() { images_.clear(); }

}  // namespace DuiLib
