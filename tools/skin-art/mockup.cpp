// A mock-up of the windows on a desktop, composed from the skin's pictures
// at the positions the layouts give them (mainframe.xml, downloaderErrorBox.xml,
// downloaderbox.xml): the set-up page, the set-up page with the custom-install
// panel open and an invalid folder, the download page, the download failure
// box and the exit box. Texts are drawn with Cairo's simple text calls, close
// to but not exactly as the toolkit draws them; the dashed rectangle in the
// failure box is where its transparent "browserBtn" lies.
#include <map>
#include <string>

#include "art_style.h"
#include "drawing.h"
#include "png_output.h"
#include "preview_sheets.h"

namespace skin_art {

namespace {

using namespace style;

// The face every text() call selects, so each text is measured and drawn in the same face.
constexpr const char* kFace = "WenQuanYi Micro Hei";
constexpr std::uint32_t kTextSecondary = 0xFFB4B4BC;
constexpr std::uint32_t kTextBody = 0xFFD8D8DE;
constexpr std::uint32_t kTextMuted = 0xFF8A8A90;
constexpr std::uint32_t kLink = 0xFF5B9CFF;
constexpr std::uint32_t kError = 0xFFFF6B6B;

// Horizontal placement inside a text box; text() always centres vertically.
enum class Align { Left, Centre, Right };

// Owns one rendered surface per catalogue picture, looked up by skin-relative name, and paints
// whole windows onto the borrowed context `cr_`, which must outlive it.
class Mockup {
 public:
  Mockup(cairo_t* cr, const Pictures& pictures) : cr_(cr) {
    // Renders every picture once up front, so each later element paints from the cached surface.
    for (const Picture& picture : pictures) surfaces_[picture.name] = renderPicture(picture);
  }
  // Frees only the cached surfaces; the context belongs to the caller.
  ~Mockup() {
    for (auto& [name, surface] : surfaces_) cairo_surface_destroy(surface);
  }

  void desktop(int width, int height);
  // Page 0 is the set-up page and 1 the download page; `expanded` opens the custom panel and
  // `pathError` shows the invalid folder.
  struct MainState {
    int page = 0;
    bool expanded = false;
    bool pathError = false;
  };
  void mainWindow(double x, double y, const MainState& state);
  void errorBox(double x, double y);
  void exitBox(double x, double y);

 private:
  // at() throws std::out_of_range for a name that is not among the pictures, so a misspelt picture
  // name stops the mock-up instead of painting nothing.
  cairo_surface_t* picture(const std::string& name) { return surfaces_.at(name); }
  void image(const std::string& name, double x, double y);
  void nine(const std::string& name, const Margins& corner, const Rect& dest);
  // Draws one line of text in `box`, vertically centred; returns its width.
  double text(const std::string& words, double size, std::uint32_t colour, const Rect& box,
              Align align, bool underline = false);
  void setupPage(double x, double y, const MainState& state);
  void downloadPage(double x, double y);
  void boxFrame(double x, double y, double width, double height, const std::string& title);

  cairo_t* cr_;
  std::map<std::string, cairo_surface_t*> surfaces_;
};

void Mockup::desktop(int width, int height) {
  // A linear gradient from the top-left to the bottom-right corner, painted over the whole sheet
  // as the backdrop.
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, width, height);
  addColourStop(sky, 0, 0xFF5B6B82);
  addColourStop(sky, 1, 0xFF2E3646);
  cairo_set_source(cr_, sky);
  cairo_paint(cr_);
  cairo_pattern_destroy(sky);
}

void Mockup::image(const std::string& name, double x, double y) {
  // Paints the picture unscaled with its top-left at (x, y); any clip in force still applies.
  cairo_set_source_surface(cr_, picture(name), x, y);
  cairo_paint(cr_);
}

void Mockup::nine(const std::string& name, const Margins& corner, const Rect& dest) {
  drawNineSlice(cr_, picture(name), corner, dest);
}

double Mockup::text(const std::string& words, double size, std::uint32_t colour, const Rect& box,
                    Align align, bool underline) {
  cairo_select_font_face(cr_, kFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, size);
  cairo_text_extents_t extents;
  // Alignment uses x_advance, not the ink width, so the pen step after the last glyph counts and
  // adjacent runs can be placed end to end.
  cairo_text_extents(cr_, words.c_str(), &extents);
  cairo_font_extents_t font;
  cairo_font_extents(cr_, &font);
  double x = box.x;
  // Example: a 160-wide box and a 72-wide advance start the pen 44 pixels in.
  if (align == Align::Centre) x = box.x + (box.width - extents.x_advance) / 2;
  if (align == Align::Right) x = box.x + box.width - extents.x_advance;
  // Centres the ascent-to-descent span in the box: with a 40-high box, ascent 12 and descent 3,
  // the baseline lands 24.5 below the box's top.
  const double baseline = box.y + (box.height + font.ascent - font.descent) / 2;
  setColour(cr_, colour);
  cairo_move_to(cr_, x, baseline);
  cairo_show_text(cr_, words.c_str());
  if (underline) {
    // A 1-pixel bar 2 pixels below the baseline, as wide as the advance and filled with the text
    // colour set above.
    cairo_rectangle(cr_, x, baseline + 2, extents.x_advance, 1);
    cairo_fill(cr_);
  }
  // Callers use the returned advance to start a following run right after this one.
  return extents.x_advance;
}

void Mockup::mainWindow(double x, double y, const MainState& state) {
  // The expanded set-up page is drawn 444 high; every other state uses kMainHeight.
  const double width = kMainWidth, height = state.expanded ? 444 : kMainHeight;
  // The shadow window and its framed content, placed as the main window places them.
  nine("common/mainframe_shadow.png", {80, 80, 80, 80}, {x - 49, y - 41, width + 98, height + 100});
  // The framed panel overhangs the window by 1 pixel at the left, right and top, and by 3 at the
  // bottom.
  nine("common/mainfram_noshadow.png", {50, 50, 50, 50}, {x - 1, y - 1, width + 2, height + 4});

  // Everything until the restore below is clipped to the window's rounded outline, so the square
  // title bar and the pictures take its corners.
  cairo_save(cr_);
  roundedRect(cr_, {x, y, width, height}, kWindowRadius);
  cairo_clip(cr_);
  setColour(cr_, kContent);
  cairo_paint(cr_);
  image("bg.png", x, y);
  image("icon.png", x + 272, y + 90);
  text("拓岚模拟器9", 24, 0xFFFFFFFF, {x, y + 200, width, 40}, Align::Centre);

  // A 40-high title bar painted over the top of the background; the pages are drawn below it.
  cairo_rectangle(cr_, x, y, width, 40);
  setColour(cr_, kTitleBar);
  cairo_fill(cr_);
  image("common/title_logo.png", x + 14, y + 10);
  text(state.page == 0 ? "拓岚模拟器" : "拓岚模拟器 9.0.24", 14, 0xFFFFFFFF, {x + 42, y, 300, 40},
       Align::Left);
  image("common/btn_min_normal.png", x + 570, y + 5);
  image("common/btn_close_hover.png", x + 604, y + 5);

  // Any page other than 0 or 1 shows only the background, icon and title bar.
  if (state.page == 0) setupPage(x, y + 40, state);
  if (state.page == 1) downloadPage(x, y + 40);
  cairo_restore(cr_);
}

// The set-up page; (x, y) is the page's top-left, under the title bar.
void Mockup::setupPage(double x, double y, const MainState& state) {
  // Only pathError disables the install button, and the same flag picks the check box picture
  // below.
  const bool enabled = !state.pathError;
  image(enabled ? "common9/btn_install_normal.png" : "common9/btn_install_disabled.png", x + 240,
        y + 230);
  text("立即安装", 18, enabled ? 0xFFFFFFFF : kTextMuted, {x + 240, y + 230, 160, 42},
       Align::Centre);

  const double row = y + 299;
  image(enabled ? "common/checkbox_selected.png" : "common/checkbox_normal.png", x + 24, row + 10);
  // The returned width places the link run directly after the plain words on the same row.
  const double agreed = text("已阅读并同意", 12, kTextSecondary, {x + 46, row, 200, 36}, Align::Left);
  text("《许可协议》", 12, kLink, {x + 46 + agreed, row, 200, 36}, Align::Left, true);
  // Right-aligned in a box ending at x + 602, just left of the arrow at x + 606.
  text("自定义选项", 12, kTextSecondary, {x + 520, row, 82, 36}, Align::Right);
  image(state.expanded ? "common/arrow_collapse.png" : "common/arrow_expand.png", x + 606,
        row + 13);

  // The collapsed state ends after the agreement row.
  if (!state.expanded) return;
  // The panel starts 4 pixels below the 36-high agreement row, at y + 339.
  const double panel = row + 36 + 4;
  nine("common/edit_bg.png", {6, 6, 6, 6}, {x + 24, panel, 510, 32});
  text(state.pathError ? "Q:\\不存在\\Vireo9\\" : "D:\\tallis\\Vireo9\\", 12, 0xFFE6E6EA,
       {x + 34, panel, 490, 32}, Align::Left);
  nine("common9/btn_cancel_normal.png", {6, 6, 6, 6}, {x + 544, panel, 72, 32});
  text("浏览", 12, 0xFFFFFFFF, {x + 544, panel, 72, 32}, Align::Centre);
  // The error line sits 2 pixels under the 32-high edit box.
  if (state.pathError)
    text("请选择正确的安装路径", 12, kError, {x + 24, panel + 34, 300, 16}, Align::Left);
}

void Mockup::downloadPage(double x, double y) {
  const double row = y + 236;
  text("正在下载模拟器 ...", 12, kTextBody, {x + 40, row, 300, 24}, Align::Left);
  // The total is right-aligned first; its width then shortens the box for the done amount, so
  // "500M" ends where " / 1024M" begins and the two read as one right-aligned text.
  const double total = text(" / 1024M", 12, 0xFF8A8A8C, {x + 400, row, 200, 24}, Align::Right);
  text("500M", 12, 0xFFFFFFFF, {x + 400, row, 200 - total, 24}, Align::Right);
  nine("common/progress_bg.png", {4, 0, 4, 0}, {x + 40, row + 32, 560, 8});
  // The fore bar covers 48 percent of the track: 560 * 0.48 = 268.8 pixels.
  nine("common/progress_fore.png", {4, 0, 4, 0}, {x + 40, row + 32, 560 * 0.48, 8});
  text("www.vireo.example", 12, kTextMuted, {x + 220, row + 62, 200, 24}, Align::Centre);
}

// The dialogs' shadow, panel and title bar; the content area starts 50
// pixels down.
void Mockup::boxFrame(double x, double y, double width, double height, const std::string& title) {
  // The bottom shadow spans the whole box, and the panel is inset from it by the kBoxInset
  // margins.
  nine("common/shadow_bottom.png", {26, 22, 26, 30}, {x, y, width, height});
  nine("common/shadow_top.png", {30, 40, 30, 26},
       {x + kBoxInsetLeft, y + kBoxInsetTop, width - kBoxInsetLeft - kBoxInsetRight,
        height - kBoxInsetTop - kBoxInsetBottom});
  text(title, 14, 0xFFFFFFFF, {x + 30, y + 16, 200, 34}, Align::Left);
  // The close button sits 32 pixels left of the panel's right edge and 18 below the box's top.
  image("common/btn_close_normal.png", x + width - kBoxInsetRight - 32, y + 18);
}

void Mockup::errorBox(double x, double y) {
  boxFrame(x, y, 436, 240, "提示");
  // The message area starts 46 pixels in and 50 down and measures 340 x 118.
  const Rect label{x + 16 + 30, y + 50, 340, 118};
  // The first line is 41 pixels into the area; the second follows 18 lower, at 59.
  text("下载失败，请检查网络后重试。如果未能解决请使", 14, kTextBody,
       {label.x, label.y + 41, label.width, 18}, Align::Centre);
  // The second line, centred as a whole: "用浏览器下载。" then the coloured words.
  cairo_text_extents_t first, second;
  // Only the size is set here; the face is still the one the text() call above selected, so these
  // widths match what text() measures.
  cairo_set_font_size(cr_, 14);
  cairo_text_extents(cr_, "用浏览器下载。", &first);
  cairo_text_extents(cr_, "点击前往", &second);
  // Centres both runs as one: start = label.x + (340 - first - second) / 2.
  const double start = label.x + (label.width - first.x_advance - second.x_advance) / 2;
  text("用浏览器下载。", 14, kTextBody, {start, label.y + 59, first.x_advance, 18}, Align::Left);
  text("点击前往", 14, 0xFF6666FF, {start + first.x_advance, label.y + 59, second.x_advance, 18},
       Align::Left);

  // The buttons start 4 pixels below the 118-high message area, at y + 172.
  const double buttons = y + 50 + 118 + 4;
  nine("common9/btn_sure_hover.png", {6, 6, 6, 6}, {x + 98, buttons, 108, 32});
  text("重试", 14, 0xFFFFFFFF, {x + 98, buttons, 108, 32}, Align::Centre);
  nine("common9/btn_cancel_normal.png", {6, 6, 6, 6}, {x + 226, buttons, 108, 32});
  text("退出", 14, 0xFFFFFFFF, {x + 226, buttons, 108, 32}, Align::Centre);

  const double dashes[] = {3, 2};
  cairo_set_dash(cr_, dashes, 2, 0);
  // Half-pixel offsets put the 1-pixel stroke on pixel centres, so it covers one pixel row or
  // column instead of blurring over two.
  cairo_rectangle(cr_, x + 16 + 212 + 0.5, y + 50 + 50 + 0.5, 79, 31);
  setColour(cr_, 0xFFFF4FD8, 0.8);
  cairo_set_line_width(cr_, 1);
  cairo_stroke(cr_);
  // Clears the dash so later strokes on this context are solid.
  cairo_set_dash(cr_, nullptr, 0, 0);
}

void Mockup::exitBox(double x, double y) {
  boxFrame(x, y, 436, 220, "提示");
  text("退出后下载将会停止，确定退出吗？", 14, kTextBody, {x + 46, y + 50 + 39, 340, 20},
       Align::Centre);
  // The buttons start 4 pixels below a 98-high content area, at y + 152.
  const double buttons = y + 50 + 98 + 4;
  nine("common9/btn_cancel_normal.png", {6, 6, 6, 6}, {x + 98, buttons, 108, 32});
  text("退出", 14, 0xFFFFFFFF, {x + 98, buttons, 108, 32}, Align::Centre);
  nine("common9/btn_sure_normal.png", {6, 6, 6, 6}, {x + 226, buttons, 108, 32});
  text("继续下载", 14, 0xFFFFFFFF, {x + 226, buttons, 108, 32}, Align::Centre);
}

}  // namespace

bool writeMockup(const Pictures& pictures, const std::string& path) {
  // The sheet holds two columns of windows, at x 80 and x 820.
  const int width = 1540, height = 1200;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(sheet);
  {
    Mockup mockup(cr, pictures);
    mockup.desktop(width, height);
    // {} is the default state: the set-up page, panel closed, valid folder.
    mockup.mainWindow(80, 70, {});
    // The set-up page with the custom panel open and the invalid folder.
    mockup.mainWindow(820, 70, {0, true, true});
    mockup.mainWindow(80, 660, {1, false, false});
    mockup.errorBox(820, 640);
    mockup.exitBox(820, 910);
  }
  cairo_destroy(cr);
  // The sheet is freed whether or not the write succeeded; the return value reports only the
  // write.
  const bool written = writePng(sheet, path);
  cairo_surface_destroy(sheet);
  return written;
}

}  // namespace skin_art
