// Every picture of the skin: its skin-relative name (forward slashes), its
// size and the function that draws it onto a transparent canvas of that size.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace skin_art {

struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  std::function<void(cairo_t*)> draw;
};

using Pictures = std::vector<Picture>;

// All pictures, in a fixed order, names unique.
Pictures allPictures();

// The groups allPictures() collects, one file each.
void addBrandingPictures(Pictures& pictures);  // backdrop, mask layer, product icon
void addButtonPictures(Pictures& pictures);    // push buttons and title-bar buttons
void addControlPictures(Pictures& pictures);   // check box, arrows, bars, edit box
void addFramePictures(Pictures& pictures);     // shadows and panels of the windows
void addSignPictures(Pictures& pictures);      // message icons and the loading spinner

// Draws `picture` into a new ARGB surface (the caller destroys it).
cairo_surface_t* renderPicture(const Picture& picture);

}  // namespace skin_art
