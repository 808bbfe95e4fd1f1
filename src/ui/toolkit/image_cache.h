// Pictures of the skin, decoded once and kept as Cairo surfaces, by file
// name (either separator names the same file). A picture that cannot be read
// or decoded is remembered as missing, logged once, and painted as nothing.
// UI thread only.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>

namespace DuiLib {

class ImageCache {
 public:
  static ImageCache& instance();

  // The picture, or null when it is missing or broken. The cache keeps
  // the surface alive until clear().
  cairo_surface_t* get(const std::wstring& fileName);
  // Forgets one picture, so that the next use reads it again.
  void forget(const std::wstring& fileName);
  // Forgets the picture of an image attribute when it names a file outside
  // the skin (an absolute path such as a downloaded picture, which may have
  // been missing or different before): setting such an attribute reads the
  // file afresh.
  void forgetOutsideFile(const std::wstring& imageAttribute);
  // Forgets every picture (a new skin; tests).
  void clear();

 private:
  std::map<std::wstring, std::shared_ptr<cairo_surface_t>> images_;
};

// The name with every backslash turned into a forward slash.
std::wstring normalizeSkinName(const std::wstring& name);

}  // namespace DuiLib
