// The image control: its own decoded picture shows the band that fits the
// control's proportions, built once on the first paint; a picture that does
// not decode leaves it drawing its "bkimage"; a press or a double click on
// it sends "click".
#include "ui/image/png_codec.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

// 0xRRGGBB of a pixel of a rendered window.
std::uint32_t rgbAt(const image::Bitmap& b, int x, int y) {
  const std::uint8_t* p = &b.rgba[(std::size_t(y) * b.width + x) * 4];
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// A picture in three horizontal bands: red, green, blue from the top.
std::string threeBands(std::uint32_t width, std::uint32_t height) {
  image::Bitmap b;
  b.width = width;
  b.height = height;
  b.rgba.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t colour = y < height / 3 ? 0xFF0000 : y < 2 * height / 3 ? 0x00FF00 : 0x0000FF;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &b.rgba[(std::size_t{y} * width + x) * 4];
      p[0] = colour >> 16;
      p[1] = (colour >> 8) & 0xFF;
      p[2] = colour & 0xFF;
      p[3] = 0xFF;
    }
  }
  std::string bytes;
  image::encodePng(b, bytes);
  return bytes;
}

// A window of the main layout that records what its controls send.
class RecordingWindow : public DuiLib::WindowImplBase {
 public:
  std::vector<std::wstring> notifications;

 protected:
  std::wstring getSkinFile() const override { return L"mainframe.xml"; }
  std::wstring getWindowClassName() const override { return L"Recording"; }
  void notify(DuiLib::TNotifyUI& msg) override {
    notifications.push_back(msg.type + L":" + (msg.sender ? msg.sender->getName() : L""));
  }
};

class ImageControlTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(window_.create(0, L"", WS_POPUP, 0));
    window_.showWindow(true, true);
    icon_ = window_.findControl<BXImageControl>(L"iconControl");
    ASSERT_NE(icon_, nullptr);
  }
  // A file of the sandbox under its Windows name.
  std::wstring place(const std::string& name, const std::string& bytes) {
    writeHostFile(sandbox_.driveRoot('C') + "/" + name, bytes);
    return L"C:\\" + utility::ustring::utf8ToWide(name);
  }
  image::Bitmap render() { return hostOf(window_)->render(); }

  RecordingWindow window_;
  BXImageControl* icon_ = nullptr;
};

TEST_F(ImageControlTest, ItsOwnPictureShowsTheMiddleBandThatFitsTheControl) {
  icon_->setOwnPicture(true);
  icon_->_setBkImage(place("tall.png", threeBands(100, 300)));
  ASSERT_TRUE(icon_->hasDecodedPicture());
  const image::Bitmap shot = render();
  const RECT r = icon_->getPos();  // 96 x 96 at 272,90
  // The band is 96 * 100 / 96 = 100 rows, centred: only the green middle.
  for (int y : {r.top + 1, (r.top + r.bottom) / 2, r.bottom - 2}) {
    EXPECT_EQ(rgbAt(shot, (r.left + r.right) / 2, y), 0x00FF00u) << "row " << y;
  }
  const image::Bitmap* fitted = icon_->fittedPicture();
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(fitted->width, 96u);
  EXPECT_EQ(fitted->height, 96u);
  // Kept, not rebuilt, when the control changes size.
  icon_->setFloatPos(RECT{272, 90, 400, 186});
  window_.getManager().updateLayout(true);
  render();
  EXPECT_EQ(icon_->fittedPicture(), fitted);
}

TEST_F(ImageControlTest, APictureOfTheControlsSizeIsDrawnUnchanged) {
  icon_->setOwnPicture(true);
  icon_->_setBkImage(place("exact.png", threeBands(96, 96)));
  const image::Bitmap shot = render();
  const RECT r = icon_->getPos();
  EXPECT_EQ(rgbAt(shot, r.left + 48, r.top + 5), 0xFF0000u);
  EXPECT_EQ(rgbAt(shot, r.left + 48, r.bottom - 5), 0x0000FFu);
  EXPECT_EQ(icon_->fittedPicture(), nullptr);
}

TEST_F(ImageControlTest, APictureThatDoesNotDecodeIsLoggedAndTheBackgroundImageStays) {
  const image::Bitmap before = render();
  icon_->setOwnPicture(true);
  const std::wstring path = place("broken.png", "not a picture");
  icon_->_setBkImage(path);
  EXPECT_TRUE(log_.has("BXImageControl::_setBkImage", L"Ximage load png error!  " + path));
  EXPECT_FALSE(icon_->ownPicture());
  EXPECT_FALSE(icon_->hasDecodedPicture());
  const image::Bitmap after = render();
  const RECT r = icon_->getPos();
  EXPECT_EQ(rgbAt(after, r.left + 48, r.top + 48), rgbAt(before, r.left + 48, r.top + 48)) << "icon.png as before";
}

TEST_F(ImageControlTest, APressOrADoubleClickSendsClick) {
  // In the main window the pages lie over the branding; here nothing does.
  window_.showControl(L"maintab", false);
  icon_->setMouseEnabled(true);
  window_.getManager().updateLayout(true);
  const RECT r = icon_->getPos();
  auto clicks = [&] { return std::count(window_.notifications.begin(), window_.notifications.end(), L"click:iconControl"); };
  hostOf(window_)->mouseDown(r.left + 10, r.top + 10);
  EXPECT_EQ(clicks(), 1) << "on the press, before the release";
  hostOf(window_)->mouseUp(r.left + 10, r.top + 10);
  // A double click is a press and then the double click: one each.
  hostOf(window_)->doubleClick(r.left + 10, r.top + 10);
  EXPECT_EQ(clicks(), 3);
  icon_->setEnabled(false);
  hostOf(window_)->mouseDown(r.left + 10, r.top + 10);
  EXPECT_EQ(clicks(), 3) << "not while disabled";
}

}  // namespace
}  // namespace windows_tests
