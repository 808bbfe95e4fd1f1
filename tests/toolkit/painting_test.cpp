// What windows look like: nine-slice pictures keep their corners, label
// markup paints like the same text styled directly through Pango, palette
// colours, rounded outlines, one face for Chinese and Latin, HiDPI.
#include <pango/pangocairo.h>

#include <algorithm>
#include <set>

#include "toolkit_fixture.h"
#include "ui/image/cairo_bitmap.h"
#include "ui/toolkit/font_info.h"
#include "ui/toolkit/markup_text.h"
#include "ui/toolkit/render_engine.h"
#include "utility/ustring.h"

namespace {

using namespace toolkit_tests;

// ARGB values with alpha in the top byte, one for each region of the nine-slice test picture.
constexpr std::uint32_t kTopLeft = 0xFFFF0000, kTopRight = 0xFF00FF00, kBottomLeft = 0xFF0000FF,
                        kBottomRight = 0xFFFFFF00, kEdge = 0xFF808080, kMiddle = 0xFFFFFFFF;

// 24 x 24: 6-pixel corners in four colours, grey edges, white middle.
std::uint32_t nineSliceColour(int x, int y) {
  // With 24 pixels, indices 0–5 and 18–23 are corner bands and 6–17 is the middle band. For
  // example, (20,3) is top and right, giving kTopRight, while (10,3) is only top, giving kEdge.
  const bool left = x < 6, right = x >= 18, top = y < 6, bottom = y >= 18;
  if (top && left) return kTopLeft;
  if (top && right) return kTopRight;
  if (bottom && left) return kBottomLeft;
  if (bottom && right) return kBottomRight;
  if (left || right || top || bottom) return kEdge;
  return kMiddle;
}

class PaintingTest : public ToolkitTest {};

// The strip's left half is black and its right half is the nine-slice picture, so a wrong source
// rectangle would bring black into view. Each window is 20 pixels larger than its control, which
// sits inside a 10-pixel inset. At 12 x 12 the four 6-pixel corners fill the control completely.
TEST_F(PaintingTest, NineSliceCornersKeepTheirPixelsAtAnySize) {
  // The picture sits at the right half of a 48-pixel strip; "source" picks it.
  addFile(L"common9/nine.png", pngOf(48, 24, [](int x, int y) { return x < 24 ? 0xFF000000 : nineSliceColour(x - 24, y); }));
  for (SIZE size : {SIZE{200, 80}, SIZE{12, 12}, SIZE{30, 161}}) {
    SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
    addLayout(L"nine.xml", "size=\"" + std::to_string(size.cx + 20) + "," + std::to_string(size.cy + 20) + "\"",
              "<Container inset=\"10,10,10,10\"><Control bkimage=\"file='common9\\nine.png' source='24,0,48,24' "
              "corner='6,6,6,6'\"/></Container>");
    TestWindow window(L"nine.xml");
    ASSERT_TRUE(window.open());
    image::Bitmap shot = window.host()->render();
    // r and b are the last column and row inside the control; for 200 x 80 they are 209 and 89.
    const int l = 10, t = 10, r = 10 + size.cx - 1, b = 10 + size.cy - 1;
    // Walks six pixels along each corner's diagonal; any scaling of a corner would move the colour
    // boundary off these pixels.
    for (int d = 0; d < 6; ++d) {
      EXPECT_EQ(pixel(shot, l + d, t + d), kTopLeft);
      EXPECT_EQ(pixel(shot, r - d, t + d), kTopRight);
      EXPECT_EQ(pixel(shot, l + d, b - d), kBottomLeft);
      EXPECT_EQ(pixel(shot, r - d, b - d), kBottomRight);
    }
    // Only the wider sizes have room between corners. For 30 x 161, column 10 + 15 = 25 lies
    // between the corner bands ending at 15 and starting at 34, and row 12 is in the top edge.
    if (size.cx > 12) {
      EXPECT_EQ(pixel(shot, l + size.cx / 2, t + 2), kEdge);
      EXPECT_EQ(pixel(shot, l + size.cx / 2, t + size.cy / 2), kMiddle);
    }
    // (5,5) is inside the inset with no window colour set, so it must stay fully transparent.
    EXPECT_EQ(pixel(shot, 5, 5), 0u) << "nothing outside the control";
    keepPicture(window.host(), "nine_slice_" + std::to_string(size.cx) + "x" + std::to_string(size.cy));
  }
}

// Known tags become spans over the plain text, and anything else stays as text. "<c 8a8a8c>" needs
// no '#'. An invalid colour keeps its opening tag as text but drops the closing tag. "<n>" becomes
// a newline with no span. An unclosed tag runs to the end, and a stray closing tag disappears.
TEST_F(PaintingTest, MarkupTagsSplitTextIntoStyledRuns) {
  struct Case {
    std::wstring markup;
    std::wstring text;
    size_t spans;
  };
  const std::vector<Case> cases = {
      {L"<c #FF0000>红</c>x", L"红x", 1},
      {L"a<n>b", L"a\nb", 0},
      {L"<u #666666>许可协议</u>", L"许可协议", 1},
      {L"<f 3>big</f><c 8a8a8c> / 512M</c>", L"big / 512M", 2},
      {L"<x>tag</x> 1 < 2 <c>", L"<x>tag</x> 1 < 2 <c>", 0},  // unknown tags and broken ones stay text
      {L"<c #GG0000>no</c>", L"<c #GG0000>no", 0},
      {L"<c #112233>open", L"open", 1},  // closed at the end
      {L"</c>stray", L"stray", 0},
  };
  for (const Case& c : cases) {
    DuiLib::MarkupText parsed = DuiLib::parseMarkup(c.markup);
    EXPECT_EQ(parsed.text, c.text) << std::string(c.markup.begin(), c.markup.end());
    EXPECT_EQ(parsed.spans.size(), c.spans);
  }
  // The text becomes "abc". The font span covers [1,2) and comes first because it closes first.
  // The colour span ends at 3, and its colour gains an opaque alpha byte.
  DuiLib::MarkupText nested = DuiLib::parseMarkup(L"<c #010203>a<f 2>b</f>c</c>");
  ASSERT_EQ(nested.spans.size(), 2u);
  EXPECT_EQ(nested.spans[0].kind, DuiLib::MarkupSpan::Kind::Font);
  EXPECT_EQ(nested.spans[0].begin, 1u);
  EXPECT_EQ(nested.spans[0].end, 2u);
  EXPECT_EQ(nested.spans[1].color, 0xFF010203u);
  EXPECT_EQ(nested.spans[1].end, 3u);
}

// The reference: the same text styled through Pango's own markup.
image::Bitmap referencePicture(int w, int h, int textLeft, int textTop, int textWidth) {
  // Draws on a white background with black as the default colour, the same default as the label's
  // textcolor.
  image::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  DuiLib::TFontInfo base(L"微软雅黑", 14, false, false, false);
  DuiLib::TFontInfo big(L"微软雅黑", 22, true, false, false);
  pango_layout_set_font_description(layout, base.description());
  // Pango widths are in Pango units, so pixels are multiplied by PANGO_SCALE; the caller passes
  // 224 = 240 − 8 − 8, the label's width inside its inset.
  pango_layout_set_width(layout, textWidth * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  // Naming the big font through its description string gives the span exactly the face, size and
  // weight that TFontInfo produces for font id 1.
  std::string bigFont = pango_font_description_to_string(big.description());
  std::string markup = "<span foreground=\"#FF0000\">红色</span> plain\n<span underline=\"single\" underline_color=\"#00AA00\" "
                       "foreground=\"#00AA00\">许可协议</span> <span font=\"" + bigFont + "\">Big</span>";
  pango_layout_set_markup(layout, markup.c_str(), -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, textLeft, textTop);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  image::Bitmap out;
  image::fromCairoSurface(surface.get(), out);
  return out;
}

TEST_F(PaintingTest, MarkupRunsPaintLikeTheSameTextStyledDirectly) {
  addLayout(L"markup.xml", "size=\"240,80\" bkcolor=\"#FFFFFFFF\"",
            R"(<Font id="0" name="微软雅黑" size="14" default="true"/><Font id="1" name="微软雅黑" size="22" bold="true"/>
            <VerticalLayout inset="8,6,8,6"><Label name="l" showhtml="true" multiline="true" valign="top" textcolor="#FF000000"
            text="&lt;c #FF0000&gt;红色&lt;/c&gt; plain&lt;n&gt;&lt;u #00AA00&gt;&lt;c #00AA00&gt;许可协议&lt;/c&gt;&lt;/u&gt; &lt;f 1&gt;Big&lt;/f&gt;"/></VerticalLayout>)");
  TestWindow window(L"markup.xml");
  ASSERT_TRUE(window.open());
  image::Bitmap shot = window.host()->render();
  keepPicture(window.host(), "markup");
  image::Bitmap reference = referencePicture(240, 80, 8, 6, 224);
  // Pixels are compared by index, so both pictures must have the same size.
  ASSERT_EQ(shot.rgba.size(), reference.rgba.size());
  size_t differing = 0, inked = 0;
  // Takes the largest difference over the red, green and blue channels and ignores alpha. At 240 x
  // 80 = 19200 pixels, the limit is 19200 / 200 = 96 differing pixels, and a pixel counts as inked
  // when its red or green falls below 128.
  for (size_t i = 0; i < shot.rgba.size(); i += 4) {
    int diff = 0;
    for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(int(shot.rgba[i + c]) - int(reference.rgba[i + c])));
    if (diff > 24) ++differing;
    if (reference.rgba[i] < 128 || reference.rgba[i + 1] < 128) ++inked;
  }
  EXPECT_GT(inked, 200u) << "the reference has text at all";
  EXPECT_LE(differing, shot.rgba.size() / 4 / 200) << "at most 0.5% of the pixels differ";
  // A red pixel where the first run is, green underline ink on the second line.
  bool red = false, green = false;
  // Searches the first line's box for pure red and the second line's box for pure underline green,
  // because a near-match in the totals could hide a wrong colour.
  for (int y = 6; y < 26; ++y)
    for (int x = 8; x < 40; ++x) red |= pixel(shot, x, y) == 0xFFFF0000;
  for (int y = 26; y < 60; ++y)
    for (int x = 8; x < 80; ++x) green |= pixel(shot, x, y) == 0xFF00AA00;
  EXPECT_TRUE(red);
  EXPECT_TRUE(green);
}

// Spaces where a wrapped line ends hang past the edge and vanish: a run of
// them pushes what follows onto the next line without taking the word
// before them along. Each text must wrap to the lines of its explicit form.
TEST_F(PaintingTest, WrappedLinesEndAtTheirLastFittingWordAndDropTheSpacesThere) {
  // The window only supplies a paint manager whose default font is id 0; its one Control is never
  // measured.
  addLayout(L"wrap.xml", "size=\"400,100\"", R"(<Font id="0" name="微软雅黑" size="14" default="true"/><Control/>)");
  TestWindow window(L"wrap.xml");
  ASSERT_TRUE(window.open());
  DuiLib::CPaintManagerUI* manager = &window.paintManager_;
  // Text is measured with word breaking at the given width; a width of 0 is used for the
  // hand-broken forms, whose lines are split only by <n>.
  auto size = [&](const std::wstring& text, int width) {
    return DuiLib::CRenderEngine::measureText(manager, text, 0, DuiLib::DT_WORDBREAK | DuiLib::DT_CENTER, true, width);
  };
  const std::wstring firstSentence = L"下载失败，请检查网络后重试。如果未能解决请使";
  const std::wstring secondSentence = L"用浏览器下载。<c 6666FF>点击前往</c>";
  // Two pixels wider than "aaaa bbbb" on one line, so those two words fit together and nothing
  // after them does.
  const int latinWidth = size(L"aaaa bbbb", 0).cx + 2;
  struct Case {
    std::wstring text;
    int width;
    std::wstring lines;  // the same text broken by hand
  } cases[] = {
      {firstSentence + std::wstring(24, L' ') + secondSentence, 340, firstSentence + L"<n>" + secondSentence},
      {L"aaaa bbbb" + std::wstring(40, L' ') + L"cccc", latinWidth, L"aaaa bbbb<n>cccc"},
      {L"aaaa bbbb cccc", latinWidth, L"aaaa bbbb<n>cccc"},
      {L"aaaa bbbb", latinWidth, L"aaaa bbbb"},
      {L"mmmm", 1, L"m<n>m<n>m<n>m"},  // narrower than a letter: one letter a line
  };
  // Equal width and height with the hand-broken text means the wrap produced the same lines. The
  // first case puts 24 spaces between the sentences at 340 pixels, and the last gives 1 pixel,
  // narrower than a letter.
  for (const Case& c : cases) {
    SCOPED_TRACE(utility::ustring::wideToUtf8(c.text));
    const SIZE wrapped = size(c.text, c.width);
    const SIZE expected = size(c.lines, 0);
    EXPECT_EQ(wrapped.cx, expected.cx);
    EXPECT_EQ(wrapped.cy, expected.cy);
  }
}

// Lays out Latin, Chinese and digits in the requested face and collects the family of every shaped
// run; the set must hold exactly one name.
TEST_F(PaintingTest, ChineseAndLatinComeFromOneFace) {
  DuiLib::TFontInfo font(L"微软雅黑", 14, false, false, false);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, font.description());
  pango_layout_set_text(layout, "Vireo 拓岚模拟器 9.0 下载中 abc", -1);
  std::set<std::string> families;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    // Pango returns no run at the end of each line, so those positions are skipped.
    if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter)) {
      // pango_font_describe returns a new description that the caller frees.
      PangoFontDescription* d = pango_font_describe(run->item->analysis.font);
      families.insert(pango_font_description_get_family(d));
      pango_font_description_free(d);
    }
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_EQ(families, std::set<std::string>{"WenQuanYi Micro Hei"});
}

// The bar uses palette entry 3 and the rest uses entry 4. The rounded corners must make the
// window's corners transparent, while the left edge at mid-height stays opaque. The block ends the
// first window before the colours file exists.
TEST_F(PaintingTest, PaletteColoursRoundCornersAndTheColoursFileOverride) {
  const std::string body = R"(<VerticalLayout><Control name="bar" height="34" bkcolorIndex="3"/><Control bkcolorIndex="4"/></VerticalLayout>)";
  addLayout(L"palette.xml", "size=\"100,100\" roundcorner=\"20,20\"", body);
  {
    TestWindow window(L"palette.xml");
    ASSERT_TRUE(window.open());
    image::Bitmap shot = window.host()->render();
    EXPECT_EQ(pixel(shot, 50, 10), 0xFF36363Du);
    EXPECT_EQ(pixel(shot, 50, 70), 0xFF28282Eu);
    // Shifting by 24 keeps only the alpha byte.
    EXPECT_EQ(pixel(shot, 0, 0) >> 24, 0u) << "outside the rounded outline";
    EXPECT_EQ(pixel(shot, 99, 99) >> 24, 0u);
    EXPECT_EQ(pixel(shot, 10, 50) >> 24, 0xFFu);
  }
  // The file names entry 3, an entry 9 this layout does not use, and a line with no '=' that must
  // not stop the rest from loading; reload() reads it again.
  addFile(L"colors.ini", "; skin colours\r\n[palette]\r\n3=#FF102030\r\n9=#FFFFFFFF\r\nbroken\r\n");
  DuiLib::Palette::reload();
  TestWindow window(L"palette.xml");
  ASSERT_TRUE(window.open());
  image::Bitmap shot = window.host()->render();
  EXPECT_EQ(pixel(shot, 50, 10), 0xFF102030u);
  EXPECT_EQ(pixel(shot, 50, 70), 0xFF28282Eu) << "entries the file does not name keep their colour";
}

TEST_F(PaintingTest, AHiDpiRenderIsTheSamePictureWithMorePixels) {
  addLayout(L"dpi.xml", "size=\"120,60\" bkcolor=\"#FF28282E\"",
            R"(<VerticalLayout inset="10,10,10,10"><Label text="下载 Download" textcolor="#FFFFFFFF" align="center" bkcolor="#FF2F80ED"/></VerticalLayout>)");
  TestWindow window(L"dpi.xml");
  ASSERT_TRUE(window.open());
  // Rendering at 2.0 doubles both sides, so pixel (10,10) at 2x lies over (5,5) at 1x, in the
  // window background. (21,21) halves to 10.5, which is inside the label that starts at 10, like
  // (11,11) at 1x.
  image::Bitmap one = window.host()->render(1.0), two = window.host()->render(2.0);
  ASSERT_EQ(two.width, 240u);
  ASSERT_EQ(two.height, 120u);
  EXPECT_EQ(pixel(two, 10, 10), pixel(one, 5, 5));
  EXPECT_EQ(pixel(two, 21, 21), pixel(one, 11, 11));
  keepPicture(window.host(), "hidpi_1x");
}

// A window like the installer's main window, every control kind in it:
// what a person sees (VIREO_TOOLKIT_SHOTS keeps the picture).
TEST_F(PaintingTest, AWindowWithEveryControlKindLooksFinished) {
  // Builds a 24 x 24 rounded square. Pixels more than √30 beyond the inner square 5–18 are
  // transparent, the outer ring and picture edge take the border colour, and the rest takes the
  // fill. For example, (0,0) is 5,5 away, so 50 > 30 and it is transparent; (2,2) is 3,3 away, so
  // 18 ≤ 20 and it is fill.
  auto rounded = [](std::uint32_t fill, std::uint32_t border) {
    return pngOf(24, 24, [=](int x, int y) {
      const int dx = std::max({5 - x, x - 18, 0}), dy = std::max({5 - y, y - 18, 0});
      if (dx * dx + dy * dy > 30) return 0u;
      return (x == 0 || y == 0 || x == 23 || y == 23 || dx * dx + dy * dy > 20) ? border : fill;
    });
  };
  addFile(L"common9/btn_sure_normal.png", rounded(0xFF2F80ED, 0xFF2F80ED));
  addFile(L"common9/btn_sure_hover.png", rounded(0xFF4A94F5, 0xFF4A94F5));
  addFile(L"common9/btn_cancel_normal.png", rounded(0xFF36363D, 0xFF6A6A72));
  addFile(L"check.png", pngOf(14, 14, [](int x, int y) { return (x == 0 || y == 0 || x == 13 || y == 13) ? 0xFF8A8A8Cu : 0u; }));
  addFile(L"checked.png", pngOf(14, 14, [](int x, int y) { return (x + y > 10 && x + y < 14 && y > 6) || (y - x > -4 && x - y > -6 && x > 5 && y < 11 && x - y > 0 && x + y > 13 && x + y < 17) ? 0xFFFFFFFFu : 0xFF2F80EDu; }));
  addFile(L"bar_fore.png", rounded(0xFF2F80ED, 0xFF2F80ED));
  // Gives the table the id the option's text refers to; the label below refers to an id the table
  // is never given.
  DuiLib::TextTable::instance().set(L"install_confirm_protocol_header", L"已阅读并同意");
  addLayout(L"showcase.xml", "size=\"640,400\" caption=\"0,0,0,40\" roundcorner=\"9,9\"", R"(
    <Font id="0" name="微软雅黑" size="12" default="true"/><Font id="1" name="微软雅黑" size="14"/>
    <Font id="6" name="微软雅黑" size="24"/>
    <VerticalLayout bkcolorIndex="4">
      <HorizontalLayout height="40" bkcolorIndex="3">
        <Label name="titlename" text="拓岚模拟器 9.0.1" font="1" textcolor="#FFFFFFFF" textpadding="14,0,0,0"/>
        <Button name="minbtn" width="40" text="—" textcolor="#FFB0B0B8" hottextcolor="#FFFFFFFF"/>
        <Button name="closebtn" width="40" text="✕" textcolor="#FFB0B0B8" hottextcolor="#FFFFFFFF"/>
      </HorizontalLayout>
      <TabLayout name="maintab">
        <VerticalLayout inset="60,30,60,20" childpadding="12">
          <Label name="nameLabel" height="40" text="拓岚模拟器9 Vireo" font="6" align="center" textcolor="#FFFFFFFF"/>
          <Label height="44" showhtml="true" multiline="true" align="center" textcolor="#FFB0B0B8"
                 text="正在下载模拟器 ... &lt;c 8a8a8c&gt;35M / 512M&lt;/c&gt;&lt;n&gt;&lt;u #2F80ED&gt;&lt;c 2F80ED&gt;《许可协议》&lt;/c&gt;&lt;/u&gt; and a very long line that ends with an ellipsis when it cannot fit"/>
          <Progress name="installprogressbar" height="8" value="48" bkcolor="#FF4B4B52" borderround="8,8"
                    foreimage="file='bar_fore.png' corner='4,4,4,4'"/>
          <Edit name="pathedit" height="30" text="D:\tallis\Vireo9" bkcolor="#FF1E1E23" textcolor="#FFFFFFFF" textpadding="8,0,8,0" bordercolor="#FF4B4B52" bordersize="1"/>
          <HorizontalLayout height="20">
            <Option name="acceptprotocolopt" width="120" selected="true" text="@install_confirm_protocol_header" textcolor="#FFB0B0B8"
                    textpadding="20,0,0,0" align="left" normalimage="file='check.png' dest='0,3,14,17'" selectedimage="file='checked.png' dest='0,3,14,17'"/>
            <Label text="@missing_id" textcolor="#FF8A8A8C" endellipsis="true"/>
          </HorizontalLayout>
          <HorizontalLayout height="42" childpadding="20">
            <Control/>
            <Button name="btnLeft" width="160" text="取消" textcolor="#FFFFFFFF" normalimage="file='common9\btn_cancel_normal.png' corner='6,6,6,6'"/>
            <Button name="installnowbtn" width="160" text="立即安装" font="1" textcolor="#FFFFFFFF"
                    normalimage="file='common9\btn_sure_normal.png' corner='6,6,6,6'" hotimage="file='common9\btn_sure_hover.png' corner='6,6,6,6'"/>
            <Control/>
          </HorizontalLayout>
        </VerticalLayout>
      </TabLayout>
    </VerticalLayout>)");
  TestWindow window(L"showcase.xml");
  ASSERT_TRUE(window.open());
  // Inside the 520-pixel row, the two buttons take 320 and the three 20-pixel gaps take 60,
  // leaving 70 for each spacer. btnLeft spans x 150–310 and installnowbtn spans x 330–490, so x
  // 400 is over the install button.
  window.host()->mouseMove(400, 330);  // over the install button: its hover picture
  keepPicture(window.host(), "showcase");
  image::Bitmap shot = window.host()->render();
  // (320,20) is in the 40-pixel title bar, which uses palette entry 3, and (0,0) is cut off by the
  // rounded outline.
  EXPECT_EQ(pixel(shot, 320, 20), 0xFF36363Du);
  EXPECT_EQ(pixel(shot, 0, 0) >> 24, 0u);
  // The install button keeps its fixed width of 160 even with its hover picture and larger font.
  EXPECT_EQ(window.findControl(L"installnowbtn")->getPos().right - window.findControl(L"installnowbtn")->getPos().left, 160);
}

}  // namespace
