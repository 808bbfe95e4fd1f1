// The painting primitives of the controls, on any Cairo context: filled and
// rounded rectangles, borders, skin images (source part, nine-slice corners,
// destination, fade) and text through Pango (alignment, wrapping, end
// ellipsis, label markup). Coordinates are window pixels; a context with a
// device scale (HiDPI) paints the same picture sharper.
#pragma once

#include <cairo.h>

#include <string>

#include "ui/toolkit/ui_types.h"

namespace DuiLib {

class CPaintManagerUI;

class CRenderEngine {
 public:
  // A rounded rectangle path (a plain one without a corner); `round` is the
  // corner ellipse's full size, as layouts write it.
  static void roundedPath(cairo_t* cr, double x, double y, double w, double h, SIZE round);
  static void fillRect(cairo_t* cr, const RECT& rc, UiColor color, SIZE round = {});
  static void drawBorder(cairo_t* cr, const RECT& rc, UiColor color, int size, SIZE round = {});

  // Draws an image attribute (a file name or a key='value' list, see the
  // layout language) into `rc`. False when the picture is missing or the
  // description is unusable (nothing is drawn).
  static bool drawImage(cairo_t* cr, const RECT& rc, const std::wstring& imageAttribute);

  // Draws `text` in the manager's font `font` (-1: default) into `rc` with
  // the DT_* placement `style`; with `markup` the label markup applies.
  static void drawText(cairo_t* cr, CPaintManagerUI* manager, const RECT& rc, const std::wstring& text,
                       UiColor color, int font, unsigned style, bool markup);

  // The size the text takes. `maxWidth` > 0 wraps (DT_WORDBREAK) at it.
  static SIZE measureText(CPaintManagerUI* manager, const std::wstring& text, int font, unsigned style,
                          bool markup, int maxWidth = 0);
};

}  // namespace DuiLib
