/*
 * Draws the toolkit's shapes, pictures and text onto a Cairo context. Colours are 0xAARRGGBB
 * values that setColor turns into a Cairo source, and filled rectangles and borders share
 * roundedPath. drawImage parses an image attribute, crops the picture to its source part and
 * paints nine slices through paintPart. Text goes through makeLayout, which applies the font, the
 * markup spans, the manual line cuts from text_wrap, the ellipsis and the alignment. drawText
 * places and paints that layout, and measureText builds the same layout on a static 1x1 context
 * just to read its size.
 */
#include "ui/toolkit/render_engine.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/toolkit/attribute_text.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/markup_text.h"
#include "ui/toolkit/paint_manager_ui.h"
#include "ui/toolkit/text_wrap.h"
#include "utility/ustring.h"

namespace DuiLib {
namespace {

void setColor(cairo_t* cr, UiColor c) {
  // Each byte is scaled to 0..1; for example, 0x80FF0000 gives red 1, green 0, blue 0 and alpha
  // 128/255, about 0.5.
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
}

}  // namespace

void CRenderEngine::roundedPath(cairo_t* cr, double x, double y, double w, double h, SIZE round) {
  // Each radius is half the given ellipse size, capped at half the box; for example, round {20,20}
  // on a 12-pixel-high box gives ry 6. If either radius is zero, a plain rectangle is drawn.
  double rx = std::min<double>(round.cx / 2.0, w / 2), ry = std::min<double>(round.cy / 2.0, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // A new sub-path keeps the first arc from being joined by a line to the path's previous current
  // point.
  cairo_new_sub_path(cr);
  // Each corner is a unit arc scaled to rx by ry, which allows elliptical corners. The
  // save/restore undoes the transform but keeps the arc already added to the path.
  auto corner = [&](double cx, double cy, double from, double to) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, to);
    cairo_restore(cr);
  };
  // The corners run clockwise from the top-right. cairo_arc joins each arc to the previous one
  // with a straight edge, and close_path then draws the top edge back to the first arc.
  corner(x + w - rx, y + ry, -M_PI / 2, 0);
  corner(x + w - rx, y + h - ry, 0, M_PI / 2);
  corner(x + rx, y + h - ry, M_PI / 2, M_PI);
  corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

namespace {

// Paints the source part `s` of a picture into the destination `d`,
// scaled; the part is cut out first so that its neighbours never bleed in.
void paintPart(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double sw, double sh, double dx,
               double dy, double dw, double dh, double alpha) {
  // Empty slices are skipped; this happens whenever a nine-slice corner is zero.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // The sub-surface limits sampling to the slice. PAD repeats its edge pixels, so filtering at the
  // border never reads the neighbouring slices or transparency.
  cairo_surface_t* part = cairo_surface_create_for_rectangle(image, sx, sy, sw, sh);
  cairo_save(cr);
  cairo_rectangle(cr, dx, dy, dw, dh);
  // The clip keeps filtered pixels from spilling outside the destination slice.
  cairo_clip(cr);
  cairo_translate(cr, dx, dy);
  cairo_scale(cr, dw / sw, dh / sh);
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           (dw == sw && dh == sh) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
  cairo_surface_destroy(part);
}

// Puts the text and its styled spans into the layout; returns the UTF-8
// byte offset of every character (and of the end).
std::vector<int> setStyledText(PangoLayout* layout, CPaintManagerUI* manager, const TFontInfo& info,
                               const MarkupText& parsed, UiColor color) {
  std::string utf8 = utility::ustring::wideToUtf8(parsed.text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));

  // Pango attributes need UTF-8 byte indices, while markup spans count characters. byteAt[i] is
  // the byte offset of character i, plus one entry for the end; for example, L"aé" gives {0,1,3}.
  std::vector<int> byteAt(parsed.text.size() + 1, 0);
  for (size_t i = 0, bytes = 0; i < parsed.text.size(); ++i) {
    byteAt[i] = static_cast<int>(bytes);
    wchar_t c = parsed.text[i];
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    byteAt[i + 1] = static_cast<int>(bytes);
  }
  PangoAttrList* attrs = pango_attr_list_new();
  // The font's own underline is inserted without a range, so it covers the whole text.
  if (info.underline()) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  auto insert = [&](PangoAttribute* a, const MarkupSpan& s) {
    a->start_index = static_cast<guint>(byteAt[s.begin]);
    a->end_index = static_cast<guint>(byteAt[s.end]);
    pango_attr_list_insert(attrs, a);
  };
  // This widens a colour byte to Pango's 16-bit channel; for example, 0xFF*257 = 0xFFFF.
  auto rgb = [](UiColor c, int shift) { return static_cast<guint16>(((c >> shift) & 0xFF) * 257); };
  for (const MarkupSpan& s : parsed.spans) {
    if (s.kind == MarkupSpan::Kind::Font) {
      // A font span is ignored when there is no manager or its font id is unknown.
      if (const TFontInfo* f = manager ? manager->getFont(s.font) : nullptr) {
        insert(pango_attr_font_desc_new(f->description()), s);
        if (f->underline()) insert(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), s);
      }
      continue;
    }
    // Only spans with their own colour add colour attributes; all other text keeps the source
    // colour that drawText sets before painting.
    UiColor c = s.color ? s.color : color;
    if (s.kind == MarkupSpan::Kind::Underline) {
      insert(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), s);
      if (s.color) insert(pango_attr_underline_color_new(rgb(c, 16), rgb(c, 8), rgb(c, 0)), s);
    }
    if (s.color) insert(pango_attr_foreground_new(rgb(c, 16), rgb(c, 8), rgb(c, 0)), s);
  }
  pango_layout_set_attributes(layout, attrs);
  // The layout holds its own reference to the list, so this releases only the local one.
  pango_attr_list_unref(attrs);
  return byteAt;
}

// Builds the Pango layout of a text for a rectangle of `width` pixels.
PangoLayout* makeLayout(cairo_t* cr, CPaintManagerUI* manager, const std::wstring& text, UiColor color, int font,
                        unsigned style, bool markup, int width) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  const TFontInfo* info = manager ? manager->getFont(font) : nullptr;
  // With no manager or an unknown font index, a 12-point default description is used.
  static const TFontInfo fallback(L"", 12, false, false, false);
  if (!info) info = &fallback;
  pango_layout_set_font_description(layout, info->description());

  MarkupText parsed = markup ? parseMarkup(text) : MarkupText{text, {}};
  // No width is set yet, so Pango lays the text out unwrapped; lineCutsForWidth measures those
  // lines.
  std::vector<int> byteAt = setStyledText(layout, manager, *info, parsed, color);
  const bool wrap = (style & DT_WORDBREAK) && !(style & DT_SINGLELINE);
  if (wrap && width > 0) {
    // The lines are cut here (spaces at a cut hang); Pango's own wrapping
    // below then finds nothing left to wrap.
    std::vector<LineCut> cuts = lineCutsForWidth(layout, byteAt, width);
    // The layout is refilled with the cut text, which has '\n' at each cut and shifted spans.
    // parsed itself keeps the uncut text, which the newline check below reads.
    if (!cuts.empty()) setStyledText(layout, manager, *info, applyLineCuts(parsed, cuts), color);
  }

  const bool hasBreaks = parsed.text.find(L'\n') != std::wstring::npos;
  // Single-paragraph mode shows newlines as glyphs, so it is set only when there are none.
  // DT_SINGLELINE text that contains '\n' still breaks there.
  if ((style & DT_SINGLELINE) && !hasBreaks) pango_layout_set_single_paragraph_mode(layout, TRUE);
  if (width > 0 && (wrap || (style & DT_END_ELLIPSIS))) {
    // The width is set for wrapping or ellipsis. Once the cuts are applied, the WORD_CHAR wrapping
    // here finds little or nothing left to break.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (style & DT_END_ELLIPSIS) {
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      // A negative height limits the lines per paragraph in Pango. -1 keeps each paragraph to one
      // ellipsized line; text with breaks gets -1000.
      if (!wrap) pango_layout_set_height(layout, hasBreaks ? -1000 : -1);
    }
  }
  // Alignment only moves lines within the layout width; when no width is set, drawText shifts the
  // whole block itself.
  pango_layout_set_alignment(layout, (style & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                     : (style & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                          : PANGO_ALIGN_LEFT);
  return layout;
}

cairo_t* measuringContext() {
  // The surface and context are created once and kept for the process, giving measureText a target
  // without a window.
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = cairo_create(surface);
  return cr;
}

}  // namespace

void CRenderEngine::fillRect(cairo_t* cr, const RECT& rc, UiColor color, SIZE round) {
  // Nothing is painted when the alpha byte is zero or the rectangle is empty.
  if (!(color >> 24) || rectEmpty(rc)) return;
  cairo_save(cr);
  setColor(cr, color);
  roundedPath(cr, rc.left, rc.top, rectWidth(rc), rectHeight(rc), round);
  cairo_fill(cr);
  cairo_restore(cr);
}

void CRenderEngine::drawBorder(cairo_t* cr, const RECT& rc, UiColor color, int size, SIZE round) {
  if (!(color >> 24) || size <= 0 || rectEmpty(rc)) return;
  cairo_save(cr);
  setColor(cr, color);
  cairo_set_line_width(cr, size);
  // The path is inset by half the line width so the stroke stays inside rc; for example, size 2 on
  // 0..100 strokes centred from 1 to 99.
  double half = size / 2.0;
  roundedPath(cr, rc.left + half, rc.top + half, rectWidth(rc) - size, rectHeight(rc) - size, round);
  cairo_stroke(cr);
  cairo_restore(cr);
}

bool CRenderEngine::drawImage(cairo_t* cr, const RECT& rc, const std::wstring& imageAttribute) {
  auto keys = parseKeyValueList(imageAttribute);
  auto file = keys.find(L"file");
  if (file == keys.end() || file->second.empty()) return false;
  cairo_surface_t* image = ImageCache::instance().get(file->second);
  if (!image) return false;
  const int iw = cairo_image_surface_get_width(image), ih = cairo_image_surface_get_height(image);

  RECT source{0, 0, iw, ih};
  if (keys.count(L"source")) parseRect(keys[L"source"], source);
  // The source is clamped into the picture, with right and bottom kept no smaller than left and
  // top. A source entirely outside the image becomes empty and returns false.
  source.left = std::clamp<LONG>(source.left, 0, iw);
  source.top = std::clamp<LONG>(source.top, 0, ih);
  source.right = std::clamp<LONG>(source.right, source.left, iw);
  source.bottom = std::clamp<LONG>(source.bottom, source.top, ih);
  if (rectEmpty(source)) return false;

  RECT dest = rc;
  RECT d;
  if (keys.count(L"dest") && parseRect(keys[L"dest"], d)) {
    // dest values are offsets from rc's top-left; for example, rc.left 100 with dest 10,0,50,20
    // paints from x 110 to 150.
    dest = RECT{rc.left + d.left, rc.top + d.top, rc.left + d.right, rc.top + d.bottom};
  }
  if (rectEmpty(dest)) return false;
  RECT corner{};
  if (keys.count(L"corner")) parseRect(keys[L"corner"], corner);
  int fade = 255;
  if (keys.count(L"fade")) parseInt(keys[L"fade"], fade);
  // fade is clamped to 0..255 and becomes the alpha; for example, 128 gives about 0.5.
  const double alpha = std::clamp(fade, 0, 255) / 255.0;

  const double sw = rectWidth(source), sh = rectHeight(source);
  const double dw = rectWidth(dest), dh = rectHeight(dest);
  // The corners in the picture: never larger than the source part.
  const double sl = std::clamp<double>(corner.left, 0, sw), sr = std::clamp<double>(corner.right, 0, sw - sl);
  const double st = std::clamp<double>(corner.top, 0, sh), sb = std::clamp<double>(corner.bottom, 0, sh - st);
  // In the destination they keep that size, or shrink together where the
  // destination is too small for them.
  double dl = sl, dr = sr, dt = st, db = sb;
  // If the destination is 30 wide and the corners are 20 and 20, k = 0.75 and both corners become
  // 15.
  if (dl + dr > dw) { double k = dw / (dl + dr); dl = std::floor(dl * k); dr = std::floor(dr * k); }
  if (dt + db > dh) { double k = dh / (dt + db); dt = std::floor(dt * k); db = std::floor(db * k); }
  // Four cut positions per axis make three rows and three columns. The middle slices stretch,
  // while the corners keep their size unless they were shrunk above.
  const double srcX[4] = {double(source.left), source.left + sl, source.right - sr, double(source.right)};
  const double srcY[4] = {double(source.top), source.top + st, source.bottom - sb, double(source.bottom)};
  const double dx[4] = {double(dest.left), dest.left + dl, dest.right - dr, double(dest.right)};
  const double dy[4] = {double(dest.top), dest.top + dt, dest.bottom - db, double(dest.bottom)};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      paintPart(cr, image, srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row], dx[col],
                dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row], alpha);
    }
  }
  return true;
}

void CRenderEngine::drawText(cairo_t* cr, CPaintManagerUI* manager, const RECT& rc, const std::wstring& text,
                             UiColor color, int font, unsigned style, bool markup) {
  if (text.empty() || rectEmpty(rc)) return;
  PangoLayout* layout = makeLayout(cr, manager, text, color, font, style, markup, rectWidth(rc));
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  double x = rc.left, y = rc.top;
  // A width of -1 means the layout was not given one, so horizontal alignment is applied here by
  // shifting x.
  if (pango_layout_get_width(layout) < 0) {  // not laid out to the width: place the block
    if (style & DT_CENTER) x += (rectWidth(rc) - logical.width) / 2;
    else if (style & DT_RIGHT) x += rectWidth(rc) - logical.width;
  }
  // Vertical placement uses the logical height; taller text overflows the box and the clip cuts it
  // off.
  if (style & DT_VCENTER) y += (rectHeight(rc) - logical.height) / 2;
  else if (style & DT_BOTTOM) y += rectHeight(rc) - logical.height;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, rectWidth(rc), rectHeight(rc));
  cairo_clip(cr);
  // A colour of 0 means black; coloured markup spans override it over their ranges.
  setColor(cr, color ? color : 0xFF000000);
  // Whole-pixel origins keep the glyphs from landing between pixels.
  cairo_move_to(cr, std::round(x), std::round(y));
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

SIZE CRenderEngine::measureText(CPaintManagerUI* manager, const std::wstring& text, int font, unsigned style,
                                bool markup, int maxWidth) {
  if (text.empty()) return {};
  // Without a width, wrapping and ellipsis are dropped so the natural size is returned.
  if (maxWidth <= 0) style &= ~(DT_WORDBREAK | DT_END_ELLIPSIS);
  // The colour is passed as 0 because only the size is read.
  PangoLayout* layout = makeLayout(measuringContext(), manager, text, 0, font, style, markup, maxWidth);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return SIZE{logical.width, logical.height};
}

}  // namespace DuiLib
