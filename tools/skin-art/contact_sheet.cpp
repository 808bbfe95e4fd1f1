// Every picture at its own size on a dark checkerboard (so transparency
// shows), with its name and size below it; small pictures also four times
// enlarged beside it, pixel for pixel, to judge their edges.
#include <algorithm>
#include <string>
#include <vector>

#include "drawing.h"
#include "png_output.h"
#include "preview_sheets.h"

namespace skin_art {

namespace {

// The sheet is a fixed width and grows downward as rows are added. With every cell at the 220
// minimum and 24-pixel gaps, five cells fit per row (x = 24, 268, 512, 756, 1000).
constexpr int kSheetWidth = 1360;
constexpr int kGap = 24;
constexpr int kMinCellWidth = 220;
constexpr int kZoom = 4;
// The enlarged copy sits 8 pixels to the right of the original and is `kZoom` times its size.
constexpr int kZoomUpTo = 48;  // pictures this small in both directions get a zoom
constexpr int kLabelHeight = 30;

bool zoomed(const Picture& picture) {
  return picture.width <= kZoomUpTo && picture.height <= kZoomUpTo;
}

int pictureAreaWidth(const Picture& picture) {
  // For example, a 16×16 picture takes 16 + 8 + 64 = 88 pixels across and 64 down. That is
  // narrower than `kMinCellWidth`, so its cell is 220 wide.
  return zoomed(picture) ? picture.width * (1 + kZoom) + 8 : picture.width;
}

int pictureAreaHeight(const Picture& picture) {
  // Only the enlarged copy's height counts, because it is always taller than the original beside
  // it.
  return zoomed(picture) ? picture.height * kZoom : picture.height;
}

// Top-left corner of one picture's area on the sheet; the picture itself is owned by the
// `Pictures` list.
struct Cell {
  const Picture* picture;
  int x, y;
};

void checkerboard(cairo_t* cr, const Rect& area) {
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  // Clipping trims the last row and column of 8-pixel squares to the picture's exact size.
  cairo_clip(cr);
  for (int row = 0; row * 8 < area.height; ++row)
    for (int column = 0; column * 8 < area.width; ++column) {
      cairo_rectangle(cr, area.x + column * 8, area.y + row * 8, 8, 8);
      setColour(cr, (row + column) % 2 ? 0xFF3A3A42 : 0xFF2A2A30);
      cairo_fill(cr);
    }
  cairo_restore(cr);
}

}  // namespace

bool writeContactSheet(const Pictures& pictures, const std::string& path) {
  std::vector<Cell> cells;
  // The first pass places every cell and works out the sheet's height, which the image surface
  // needs before anything is drawn.
  int x = kGap, y = kGap, rowHeight = 0;
  for (const Picture& picture : pictures) {
    const int cellWidth = std::max(pictureAreaWidth(picture), kMinCellWidth);
    // A cell that would reach past the sheet's right margin starts a new row. That row begins
    // below the tallest picture area of the current row and its label strip.
    if (x + cellWidth + kGap > kSheetWidth) {
      x = kGap;
      y += rowHeight + kLabelHeight + kGap;
      rowHeight = 0;
    }
    // Cells point into `pictures`, which must outlive `cells`; the second loop below dereferences
    // these pointers.
    cells.push_back({&picture, x, y});
    x += cellWidth + kGap;
    rowHeight = std::max(rowHeight, pictureAreaHeight(picture));
  }
  const int height = y + rowHeight + kLabelHeight + kGap;

  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, height);
  cairo_t* cr = cairo_create(sheet);
  setColour(cr, 0xFF1B1B1F);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 11);
  for (const Cell& cell : cells) {
    const Picture& picture = *cell.picture;
    checkerboard(cr, {double(cell.x), double(cell.y), double(picture.width),
                      double(picture.height)});
    cairo_surface_t* surface = renderPicture(picture);
    cairo_set_source_surface(cr, surface, cell.x, cell.y);
    cairo_paint(cr);
    if (zoomed(picture)) {
      const double zx = cell.x + picture.width + 8;
      checkerboard(cr, {zx, double(cell.y), double(picture.width * kZoom),
                        double(picture.height * kZoom)});
      cairo_save(cr);
      cairo_translate(cr, zx, cell.y);
      cairo_scale(cr, kZoom, kZoom);
      cairo_set_source_surface(cr, surface, 0, 0);
      // Nearest-neighbour filtering makes each source pixel show as a hard 4×4 block instead of a
      // smoothed blur.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_surface_destroy(surface);

    // Each label sits right under its own picture area, not under the tallest picture in the row.
    const int labelTop = cell.y + pictureAreaHeight(picture);
    setColour(cr, 0xFFC8C8D0);
    cairo_move_to(cr, cell.x, labelTop + 13);
    cairo_show_text(cr, picture.name.c_str());
    setColour(cr, 0xFF80808A);
    cairo_move_to(cr, cell.x, labelTop + 26);
    cairo_show_text(cr,
                    (std::to_string(picture.width) + " x " + std::to_string(picture.height)).c_str());
  }
  cairo_destroy(cr);
  // Cairo objects are freed whether or not writing succeeds; the caller turns a false result into
  // an error exit.
  const bool written = writePng(sheet, path);
  cairo_surface_destroy(sheet);
  return written;
}

}  // namespace skin_art
