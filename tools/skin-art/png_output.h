// Writes pictures as PNG files. Cairo's PNG writer stores no time stamp, so
// the same picture gives the same bytes on every run.
#pragma once

#include <cairo.h>

#include <string>

#include "picture_catalogue.h"

namespace skin_art {

// Writes `surface` to `path`, creating missing folders. False on failure
// (said on standard error).
bool writePng(cairo_surface_t* surface, const std::string& path);

// Writes every picture under `folder` by its skin-relative name.
bool writeAllPictures(const Pictures& pictures, const std::string& folder);

}  // namespace skin_art
