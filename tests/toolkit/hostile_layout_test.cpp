// Broken layouts and pictures: the toolkit shows what it can, never crashes
// or hangs, and a window whose layout cannot be read is not created.
#include "toolkit_fixture.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/control_factory.h"
#include "ui/toolkit/dialog_builder.h"
#include "ui/toolkit/label_ui.h"

namespace {

using namespace toolkit_tests;

// Groups the hostile-input tests under their own fixture name and adds nothing to ToolkitTest.
class HostileLayoutTest : public ToolkitTest {};

// Each of the six layouts fails in a different way: no such file, XML that never closes, a root
// that is not Window, a Window with an empty body, a body holding only an unknown element, and
// bytes that are not text at all. Every one must leave open() false, no handle, no host registered
// under the window's class name and no final hook called.
TEST_F(HostileLayoutTest, AWindowWhoseLayoutCannotBeBuiltIsNotCreated) {
  addFile(L"notxml.xml", "<Window size=\"10,10\"><VerticalLayout>");
  addFile(L"noroot.xml", "<?xml version=\"1.0\"?><VerticalLayout/>");
  addLayout(L"empty.xml", "size=\"10,10\"", "");
  addLayout(L"onlyunknown.xml", "size=\"10,10\"", "<Frobnicator/>");
  // Passing the length 11 keeps the embedded zero bytes; built from the literal alone, the string
  // would end at the first zero.
  addFile(L"binary.xml", std::string("\x89PNG\r\n\x1A\n\0\0\0", 11));
  for (const wchar_t* layout : {L"missing.xml", L"notxml.xml", L"noroot.xml", L"empty.xml", L"onlyunknown.xml", L"binary.xml"}) {
    // Narrows each wchar_t to a char, which keeps these ASCII file names readable in a failure
    // message.
    SCOPED_TRACE(std::string(layout, layout + wcslen(layout)));
    TestWindow window(layout);
    EXPECT_FALSE(window.open());
    EXPECT_EQ(window.getHWND(), 0u);
    EXPECT_EQ(DuiLib::OffscreenWindowHost::find(L"TestWindow"), nullptr) << "nothing appears";
    EXPECT_FALSE(window.finalCalled) << "a failed creation calls no hook: the caller still owns the object";
  }
}

// Mixes every kind of unknown input: an unknown window attribute, an unknown element with a child,
// an unknown attribute and an unparsable width on a known element, and a Label given a child
// control.
TEST_F(HostileLayoutTest, UnknownElementsAndAttributesAreSkippedAndTheRestShows) {
  addLayout(L"odd.xml", "size=\"100,60\" wobble=\"3\"",
            R"(<VerticalLayout><Frobnicator name="x"><Label name="inside"/></Frobnicator>
               <Label name="ok" text="fine" sparkle="yes" height="20" width="abc"/>
               <Label name="child-of-label"><Button name="nested"/></Label></VerticalLayout>)");
  TestWindow window(L"odd.xml");
  ASSERT_TRUE(window.open());
  EXPECT_EQ(window.findControl(L"x"), nullptr);
  EXPECT_EQ(window.findControl(L"inside"), nullptr) << "an unknown element's children go with it";
  EXPECT_EQ(window.findControl(L"nested"), nullptr) << "a label holds no controls";
  ASSERT_NE(window.findControl(L"ok"), nullptr);
  // The height attribute still takes effect even though the same element carries an unknown
  // attribute and a width of "abc".
  EXPECT_EQ(window.findControl(L"ok")->getPos().bottom - window.findControl(L"ok")->getPos().top, 20);
}

// part.xml reaches loop_a with a backslash path, and loop_a and loop_b include each other with
// both separators, so the walk has to stop a cycle even when one file is spelled two ways. An
// include of a missing file and one with no source sit between valid elements. Finding all four
// names proves the walk ended and every readable file contributed.
TEST_F(HostileLayoutTest, IncludesInsertOtherFilesAndSurviveMissingFilesAndCycles) {
  addLayout(L"part.xml", "", R"(<Label name="fromPart"/><Include source="common\loop_a.xml"/>)");
  addLayout(L"common/loop_a.xml", "", R"(<Label name="a"/><Include source="common/loop_b.xml"/>)");
  addLayout(L"common/loop_b.xml", "", R"(<Label name="b"/><Include source="common\loop_a.xml"/>)");
  addLayout(L"main.xml", "size=\"100,100\"",
            R"(<VerticalLayout><Include source="part.xml"/><Include source="nowhere.xml"/><Include/><Label name="last"/></VerticalLayout>)");
  TestWindow window(L"main.xml");
  ASSERT_TRUE(window.open());
  for (const wchar_t* name : {L"fromPart", L"a", L"b", L"last"}) EXPECT_NE(window.findControl(name), nullptr);
}

TEST_F(HostileLayoutTest, AnIncludeBombStopsAtTheLimits) {
  // Each level includes the next one ten times: 10^6 controls if unbounded.
  for (int level = 0; level < 6; ++level) {
    std::string body;
    // File l<level> holds ten includes of l<level+1>; for example, l0.xml holds ten includes of
    // l1.xml.
    for (int i = 0; i < 10; ++i) body += "<Include source=\"l" + std::to_string(level + 1) + ".xml\"/>";
    addLayout(L"l" + std::to_wstring(level) + L".xml", "", body);
  }
  // l6.xml ends the chain with two plain Controls, so every other level contributes only includes.
  addLayout(L"l6.xml", "", "<Control/><Control/>");
  addLayout(L"bomb.xml", "size=\"50,50\"", R"(<VerticalLayout><Include source="l0.xml"/></VerticalLayout>)");
  TestWindow window(L"bomb.xml");
  ASSERT_TRUE(window.open());
  // The test expects included Controls to become direct children of the root VerticalLayout, so
  // the root's count measures how many were built: above zero means the builder stopped partway
  // rather than refusing the window.
  auto* root = dynamic_cast<DuiLib::CContainerUI*>(window.getManager().getRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_GT(root->getCount(), 0) << "what fits within the limits shows";
  EXPECT_LE(root->getCount(), DuiLib::CDialogBuilder::kMaxControls);
}

// The 40-pixel strip holds five controls of 8 pixels each, at x 0–7, 8–15, 16–23, 24–31 and 32–39,
// and the samples at 4, 12, 20, 28 and 36 hit their centres. The first three pictures do not
// decode. The fourth asks for source 9,9,20,20, which lies outside its 8 x 8 picture. Those four
// must leave the black window colour, and only the last paints green.
TEST_F(HostileLayoutTest, PicturesThatDoNotDecodePaintNothingAndTheRestPaints) {
  std::string png = pngOf(8, 8, [](int, int) { return 0xFF00FF00; });
  addFile(L"truncated.png", png.substr(0, png.size() / 2));
  addFile(L"text.png", "not a picture at all");
  std::string bomb = png;  // a header claiming 100,000 x 100,000 pixels
  // In a PNG, the header's width sits at bytes 16–19 and its height at bytes 20–23, both
  // big-endian; both get the same four bytes here.
  bomb[16] = 0; bomb[17] = 0x01; bomb[18] = static_cast<char>(0x86); bomb[19] = static_cast<char>(0xA0);
  bomb[20] = 0; bomb[21] = 0x01; bomb[22] = static_cast<char>(0x86); bomb[23] = static_cast<char>(0xA0);
  addFile(L"bomb.png", bomb);
  addFile(L"good.png", png);
  addLayout(L"pics.xml", "size=\"40,10\" bkcolor=\"#FF000000\"",
            R"(<HorizontalLayout><Control bkimage="truncated.png"/><Control bkimage="text.png"/>
               <Control bkimage="file='bomb.png' corner='2,2,2,2'"/><Control bkimage="file='good.png' source='9,9,20,20'"/>
               <Control bkimage="good.png"/></HorizontalLayout>)");
  TestWindow window(L"pics.xml");
  ASSERT_TRUE(window.open());
  image::Bitmap shot = window.host()->render();
  for (int x : {4, 12, 20, 28}) EXPECT_EQ(pixel(shot, x, 5), 0xFF000000u) << x;
  EXPECT_EQ(pixel(shot, 36, 5), 0xFF00FF00u);
}

// The left half is red, the top right green and the bottom right blue. The 8 x 8 picture fills an
// 8 x 8 control, so with negative corners treated as no corners, every screen pixel must equal the
// picture pixel at the same place.
TEST_F(HostileLayoutTest, NegativeNineSliceCornersPaintThePictureAsWithoutCorners) {
  auto colour = [](int x, int y) { return x < 4 ? 0xFFFF0000u : (y < 4 ? 0xFF00FF00u : 0xFF0000FFu); };
  addFile(L"quad.png", pngOf(8, 8, colour));
  addLayout(L"negative.xml", "size=\"8,8\"",
            R"(<VerticalLayout><Control bkimage="file='quad.png' corner='-4,-4,-2,-2'"/></VerticalLayout>)");
  TestWindow window(L"negative.xml");
  ASSERT_TRUE(window.open());
  image::Bitmap shot = window.host()->render();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(shot, x, y), colour(x, y)) << x << "," << y;
  }
}

// The layout names an absolute path that does not exist when the window opens, so the black
// background shows. The file then appears, and setting the same path again must load it and paint
// orange. The test relies on the backslash and forward-slash spellings naming the same file.
TEST_F(HostileLayoutTest, AnOutsidePictureMissingAtFirstShowsOnceItIsSetAgain) {
  addLayout(L"brand.xml", "size=\"20,20\" bkcolor=\"#FF000000\"", R"(<VerticalLayout><Control name="bg" bkimage="C:\Users\t\bg.png"/></VerticalLayout>)");
  TestWindow window(L"brand.xml");
  ASSERT_TRUE(window.open());
  EXPECT_EQ(pixel(window.host()->render(), 10, 10), 0xFF000000u);
  addFile(L"C:/Users/t/bg.png", pngOf(4, 4, [](int, int) { return 0xFFFF8000; }));  // downloaded meanwhile
  window.findControl(L"bg")->setBkImage(L"C:\\Users\\t\\bg.png");
  EXPECT_EQ(pixel(window.host()->render(), 10, 10), 0xFFFF8000u);
}

// A Label subclass that answers to "Badge" in both getClass and getInterface and passes every
// other interface name to CLabelUI.
class Badge : public DuiLib::CLabelUI {
 public:
  std::wstring getClass() const override { return L"Badge"; }
  void* getInterface(const std::wstring& name) override { return name == L"Badge" ? this : CLabelUI::getInterface(name); }
};

// Three elements resolve three ways: BXImageControl from the window's own factory as a plain
// CControlUI, Badge from the process-wide factory, and Label built in. The window factory is set
// before open(). The process factory is cleared right after open(), so the registration does not
// reach later tests.
TEST_F(HostileLayoutTest, CustomElementsComeFromTheWindowsFactoryThenTheProcesssFactories) {
  addLayout(L"custom.xml", "size=\"50,50\"",
            R"(<VerticalLayout><BXImageControl name="icon" bkimage="x.png"/><Badge name="badge"/><Label name="plain"/></VerticalLayout>)");
  DuiLib::CControlFactory::registerFactory([](const std::wstring& name) -> DuiLib::CControlUI* {
    return name == L"Badge" ? new Badge : nullptr;
  });
  TestWindow window(L"custom.xml");
  window.factory = [](const std::wstring& name) -> DuiLib::CControlUI* {
    return name == L"BXImageControl" ? new DuiLib::CControlUI : nullptr;
  };
  ASSERT_TRUE(window.open());
  DuiLib::CControlFactory::clearFactories();
  ASSERT_NE(window.findControl(L"icon"), nullptr);
  // Attributes still apply to a control made by the window's factory.
  EXPECT_EQ(window.findControl(L"icon")->getBkImage(), L"x.png");
  EXPECT_NE(window.findControl(L"badge")->getInterface(L"Badge"), nullptr);
  EXPECT_NE(window.findControl<DuiLib::CLabelUI>(L"plain"), nullptr);
}

// Every setter is given a name the layout lacks and must do nothing, while the three readers
// report false, false and an empty string.
TEST_F(HostileLayoutTest, OperationsOnControlsTheLayoutLacksAreSkipped) {
  addLayout(L"small.xml", "size=\"50,50\"", R"(<VerticalLayout/>)");
  TestWindow window(L"small.xml");
  ASSERT_TRUE(window.open());
  window.setControlText(L"nothing", L"x");
  window.showControl(L"nothing", true);
  window.enableControl(L"nothing", false);
  window.setControlAttribute(L"nothing", L"width", L"3");
  window.setProgressValue(L"nothing", 50);
  EXPECT_FALSE(window.selectTab(L"nothing", 1));
  EXPECT_FALSE(window.isOptionSelected(L"nothing"));
  EXPECT_EQ(window.getControlText(L"nothing"), L"");
}

}  // namespace
