/*
 * Checks the pictures the skin-art generator draws against the layouts that use them. The
 * SkinPictures fixture runs the generator once for the whole suite into a fresh temporary folder
 * and removes it afterwards. Its tests look up files there by relative name, read PNG sizes from
 * the file header, and compare the image attributes found in the layouts with the pictures. The
 * corner test needs no generated files and compares layout corner attributes with the radii in the
 * generator's style header. The last test runs the generator a second time and compares the two
 * outputs byte for byte.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../tools/skin-art/art_style.h"
#include "skin_files.h"
#include "utility/run_program.h"

namespace {

using namespace skin_tests;
namespace fs = std::filesystem;

// Runs the picture generator into a fresh temporary folder.
class SkinPictures : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, which is why the string's own buffer is passed. If no
  // folder can be made, the generator is not run and an empty path is returned. A nonzero exit is
  // recorded as a failure, but the folder is still returned, so the other tests can report what is
  // missing.
  static std::string generate() {
    std::string folder = (fs::temp_directory_path() / "vireo-skin-art-XXXXXX").string();
    if (!mkdtemp(folder.data())) return "";
    const int exit = utility_tests::runProgram({utility_tests::binPath("vireo-skin-art"), folder});
    EXPECT_EQ(exit, 0) << "vireo-skin-art failed";
    return folder;
  }
  // Runs once, before the suite's first test; every test then reads the same folder_.
  static void SetUpTestSuite() { folder_ = generate(); }
  static void TearDownTestSuite() {
    // The error_code overload reports failure through ignored instead of throwing, so cleanup
    // cannot fail the suite.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static std::string picture(const std::string& name) { return folder_ + "/" + name; }

  struct Size {
    int width = 0, height = 0;
  };
  // In the PNG header, bytes 1 to 3 spell "PNG", and the IHDR chunk holds width and height as
  // big-endian 32-bit numbers at offsets 16 and 20; e.g. 00 00 02 80 at offset 16 is 640. A file
  // shorter than 24 bytes, or one that is not PNG, yields 0 by 0, which fails any size check.
  static Size pngSize(const std::string& name) {
    const std::string bytes = readBytes(picture(name));
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {};
    auto word = [&](size_t at) {
      return (static_cast<unsigned char>(bytes[at]) << 24) |
             (static_cast<unsigned char>(bytes[at + 1]) << 16) |
             (static_cast<unsigned char>(bytes[at + 2]) << 8) |
             static_cast<unsigned char>(bytes[at + 3]);
    };
    return {int(word(16)), int(word(20))};
  }

  static std::string folder_;
};

std::string SkinPictures::folder_;

// One image attribute in a layout: the layout file, the element's name (empty if it has none), and
// the attribute's raw value.
struct ImageUse {
  std::string layout;
  std::string control;
  std::string value;
};

// isImageAttribute decides which attributes count. The value is kept unparsed so imageFile and
// imageKey can pull the file and keys out of it later.
std::vector<ImageUse> imageUses() {
  std::vector<ImageUse> uses;
  for (const std::string& file : layoutFiles())
    forEachElement(file, [&](const pugi::xml_node& element) {
      for (pugi::xml_attribute attribute : element.attributes())
        if (isImageAttribute(attribute.name()))
          uses.push_back({file, element.attribute("name").value(), attribute.value()});
    });
  return uses;
}

TEST_F(SkinPictures, EveryPictureTheLayoutsAndWindowsNameIsDrawn) {
  // Pictures named here in addition to those the layouts name, among them the twelve spinner
  // frames. The set drops repeats, so each file is checked once.
  std::set<std::string> names = {"bg.png", "masklayer.png", "icon.png", "common/msg_noice48.png",
                                 "common/msg_ok48.png"};
  for (int frame = 1; frame <= 12; ++frame) names.insert("loading/" + std::to_string(frame) + ".png");
  const auto uses = imageUses();
  ASSERT_FALSE(uses.empty());
  for (const ImageUse& use : uses) {
    // A value with no file part fails.
    EXPECT_FALSE(imageFile(use.value).empty()) << use.layout << ": " << use.value;
    names.insert(imageFile(use.value));
  }
  for (const std::string& name : names) EXPECT_TRUE(fs::is_regular_file(picture(name))) << name;
}

TEST_F(SkinPictures, SizesFitWhereTheyAreUsed) {
  // Drawn unchanged only at their own size: the branding, the install
  // button's rectangle, the message icons and the spinner's frames.
  const std::map<std::string, std::pair<int, int>> fixed = {
      {"bg.png", {640, 400}},       {"masklayer.png", {640, 400}},
      {"icon.png", {96, 96}},       {"common9/btn_install_normal.png", {160, 42}},
      {"common/msg_noice48.png", {48, 48}}, {"common/msg_ok48.png", {48, 48}},
      {"loading/1.png", {48, 48}},  {"loading/12.png", {48, 48}}};
  // Each of these pictures must match its listed width and height exactly.
  for (const auto& [name, size] : fixed) {
    const Size actual = pngSize(name);
    EXPECT_EQ(actual.width, size.first) << name;
    EXPECT_EQ(actual.height, size.second) << name;
  }
  // A nine-sliced picture needs room for its middle between the corners.
  for (const ImageUse& use : imageUses()) {
    // A use with no corner key is not nine-sliced and is skipped. Otherwise width must exceed left
    // + right: corners of 10,10,10,10 on a picture 20 pixels wide fail, since 20 is not greater
    // than 20 and no middle remains.
    const std::string corner = imageKey(use.value, "corner");
    if (corner.empty()) continue;
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(corner.c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom), 4)
        << use.value;
    const Size size = pngSize(imageFile(use.value));
    EXPECT_GT(size.width, left + right) << use.layout << " " << use.control << ": " << use.value;
    EXPECT_GT(size.height, top + bottom) << use.layout << " " << use.control << ": " << use.value;
  }
}

// "roundcorner" and "borderround" give the corner ellipse's size. The main
// window's frame and shadow and the boxes' panel are drawn for that radius,
// so a window's corner and the edge drawn around it meet; the boxes' title
// bars and content areas round their fill with the same corner as their
// panel picture, or its corner shows through.
TEST(SkinCorners, PicturesAreDrawnForTheCornersOfTheLayouts) {
  std::string windowCorner;
  forEachElement("mainframe.xml", [&](const pugi::xml_node& element) {
    if (std::string(element.name()) == "Window") windowCorner = element.attribute("roundcorner").value();
  });
  // int() converts the doubled radius, so a radius of 8 would require roundcorner to read "16,16".
  const std::string mainDiameter = std::to_string(int(skin_art::style::kWindowRadius * 2));
  EXPECT_EQ(windowCorner, mainDiameter + "," + mainDiameter);

  const std::string panelDiameter = std::to_string(int(skin_art::style::kPanelRadius * 2));
  for (const char* box : {"downloaderbox.xml", "downloaderErrorBox.xml", "common/xml_messagebox_noicon.xml",
                          "xml_to32player.xml"}) {
    SCOPED_TRACE(box);
    int rounded = 0;
    forEachElement(box, [&](const pugi::xml_node& element) {
      const std::string colour = element.attribute("bkcolorIndex").value();
      // Only elements filled with palette colour 3 or 4 are checked. Each must round with the
      // panel's diameter, and each box must have exactly two of them.
      if (colour != "3" && colour != "4") return;
      EXPECT_EQ(std::string(element.attribute("borderround").value()), panelDiameter + "," + panelDiameter)
          << "palette colour " << colour;
      ++rounded;
    });
    EXPECT_EQ(rounded, 2) << "a title bar and a content area";
  }
}

// The package built from the pictures must not change between builds.
TEST_F(SkinPictures, TheGeneratorWritesTheSameBytesOnEveryRun) {
  // The second run writes to a folder of its own. Each regular file of the first run is compared
  // with the file at the same relative path in the second.
  const std::string second = generate();
  std::size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), folder_).string();
    EXPECT_EQ(readBytes(entry.path().string()), readBytes(second + "/" + name)) << name;
    ++compared;
  }
  // Requiring more than 40 compared files keeps a nearly empty output from passing.
  EXPECT_GT(compared, 40u);
  std::error_code ignored;
  fs::remove_all(second, ignored);
}

}  // namespace
