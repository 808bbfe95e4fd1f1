// The layout engine: each container kind places its children where the
// layout language says, and lays out again when the window changes size.
#include "toolkit_fixture.h"

namespace {

using namespace toolkit_tests;
using DuiLib::CControlUI;

// Formats left, top, right and bottom as one string, so a failure prints the whole rectangle:
// {0,20,200,60} becomes "0,20,200,60".
std::string rectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// One layout body and the rectangles expected for some of its named controls; controls that are
// not listed go unchecked.
struct LayoutCase {
  const char* what;
  const char* body;  // inside a 200 x 100 window
  std::vector<std::pair<std::wstring, std::string>> expected;  // name -> rect
};

class LayoutTest : public ToolkitTest {};

TEST_F(LayoutTest, ContainersPlaceTheirChildren) {
  // Worked example for the second case: the inset leaves x 10–190 and y 5–95. Child a adds its
  // padding of 3 left and 2 top, giving 13,7, then takes its width of 50 and height of 10, giving
  // 63,17. b starts at 17 + 6 bottom padding + 4 childpadding = 27. In the float case, f's pos is
  // taken from the row's top-left corner at 0,40, and the row's inset is not applied. In the
  // min/max case, a grows to 108, b shrinks to 50, and c gets 200 − 158 = 42.
  const std::vector<LayoutCase> cases = {
      {"vertical: fixed heights, the rest shared evenly",
       R"(<VerticalLayout><Control name="a" height="20"/><Control name="b"/><Control name="c"/></VerticalLayout>)",
       {{L"a", "0,0,200,20"}, {L"b", "0,20,200,60"}, {L"c", "0,60,200,100"}}},
      {"vertical: inset, child padding, padding and a fixed width at the start",
       R"(<VerticalLayout inset="10,5,10,5" childpadding="4"><Control name="a" height="10" width="50" padding="3,2,0,6"/><Control name="b"/></VerticalLayout>)",
       {{L"a", "13,7,63,17"}, {L"b", "10,27,190,95"}}},
      {"vertical: a maximum gives the rest to the others",
       R"(<VerticalLayout><Control name="a" maxheight="10"/><Control name="b"/></VerticalLayout>)",
       {{L"a", "0,0,200,10"}, {L"b", "0,10,200,100"}}},
      {"vertical: a minimum larger than the share",
       R"(<VerticalLayout><Control name="a" minheight="80"/><Control name="b"/></VerticalLayout>)",
       {{L"a", "0,0,200,80"}, {L"b", "0,80,200,100"}}},
      {"horizontal: fixed width and two shares",
       R"(<HorizontalLayout><Control name="a" width="50"/><Control name="b"/><Control name="c" height="30"/></HorizontalLayout>)",
       {{L"a", "0,0,50,100"}, {L"b", "50,0,125,100"}, {L"c", "125,0,200,30"}}},
      {"horizontal: hidden children take no room",
       R"(<HorizontalLayout><Control name="a" visible="false"/><Control name="b"/></HorizontalLayout>)",
       {{L"b", "0,0,200,100"}}},
      {"container: children stacked, each filling it less the inset",
       R"(<Container inset="5,5,5,5"><Control name="a"/><Control name="b" width="20" height="10"/></Container>)",
       {{L"a", "5,5,195,95"}, {L"b", "5,5,25,15"}}},
      {"float: placed by pos relative to the parent, taking no room",
       R"(<VerticalLayout><Control name="a" height="40"/><HorizontalLayout name="row" inset="1,1,1,1"><Control name="f" float="true" pos="10,5,40,25"/><Control name="g"/></HorizontalLayout></VerticalLayout>)",
       {{L"a", "0,0,200,40"}, {L"row", "0,40,200,100"}, {L"f", "10,45,40,65"}, {L"g", "1,41,199,99"}}},
      {"pos without float is a fixed size",
       R"(<VerticalLayout><Control name="a" pos="0,0,60,30"/><Control name="b"/></VerticalLayout>)",
       {{L"a", "0,0,60,30"}, {L"b", "0,30,200,100"}}},
      {"tab layout: the selected page fills it",
       R"(<TabLayout name="tab" selectedid="1" inset="2,2,2,2"><Control name="p0"/><Control name="p1"/></TabLayout>)",
       {{L"p1", "2,2,198,98"}}},
      {"children larger than the room get what is left, never negative",
       R"(<VerticalLayout><Control name="a" height="80"/><Control name="b" height="80"/><Control name="c"/></VerticalLayout>)",
       {{L"a", "0,0,200,80"}, {L"b", "0,80,200,160"}, {L"c", "0,160,200,160"}}},
      {"a fixed size stays within the minimum and maximum",
       R"(<HorizontalLayout><Label name="a" width="60" minwidth="108"/><Label name="b" width="300" maxwidth="50"/><Control name="c"/></HorizontalLayout>)",
       {{L"a", "0,0,108,100"}, {L"b", "108,0,158,100"}, {L"c", "158,0,200,100"}}},
      {"negative and huge sizes are bounded",
       R"(<VerticalLayout><Control name="a" height="-30"/><Control name="b" width="99999999999" height="10"/></VerticalLayout>)",
       {{L"a", "0,0,200,90"}, {L"b", "0,90,200,100"}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case rewrites the same case.xml and opens a fresh window, so no state carries between
    // cases.
    addLayout(L"case.xml", "size=\"200,100\"", c.body);
    TestWindow window(L"case.xml");
    ASSERT_TRUE(window.open());
    // Lays out explicitly before reading positions, so the check does not depend on whether open()
    // already did.
    window.getManager().updateLayout(true);
    for (const auto& [name, rect] : c.expected) {
      CControlUI* control = window.findControl(name);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(rectText(control->getPos()), rect) << std::string(name.begin(), name.end());
    }
  }
}

// The first resize gives "rest" everything below the 30-pixel top, down to 144. The second asks
// for 10 x 10, which is below mininfo, so the window stops at 100 x 50. The test expects the
// window rectangle's size to equal that client size.
TEST_F(LayoutTest, ANewSizeLaysTheWindowOutAgain) {
  addLayout(L"grow.xml", "size=\"200,100\" mininfo=\"100,50\"",
            R"(<VerticalLayout><Control name="top" height="30"/><Control name="rest"/></VerticalLayout>)");
  TestWindow window(L"grow.xml");
  ASSERT_TRUE(window.open());
  window.resizeClient(300, 144);
  EXPECT_EQ(rectText(window.findControl(L"rest")->getPos()), "0,30,300,144");
  // Below the minimum the window stops at it.
  window.resizeClient(10, 10);
  RECT rc = window.getWindowRect();
  EXPECT_EQ(rc.right - rc.left, 100);
  EXPECT_EQ(rc.bottom - rc.top, 50);
  EXPECT_EQ(rectText(window.findControl(L"rest")->getPos()), "0,30,100,50");
}

// Hiding a control and changing a fixed height only post a layout; positions change once settle()
// runs it. The hidden spacer then takes no room, so panel starts at 0 with its new height of 20.
TEST_F(LayoutTest, ChangingAControlFromCodeLaysOutAgainWithoutPainting) {
  addLayout(L"code.xml", "size=\"200,100\"",
            R"(<VerticalLayout><Control name="spacer" height="10"/><Control name="panel" height="54"/><Control name="rest"/></VerticalLayout>)");
  TestWindow window(L"code.xml");
  ASSERT_TRUE(window.open());
  window.showControl(L"spacer", false);
  window.findControl(L"panel")->setFixedHeight(20);
  settle();  // the posted layout runs
  EXPECT_EQ(rectText(window.findControl(L"panel")->getPos()), "0,0,200,20");
  EXPECT_EQ(rectText(window.findControl(L"rest")->getPos()), "0,20,200,100");
}

// The label has no font attribute, so it uses the window's default font. Its width is its text
// width plus 20 + 20 of text padding, and "rest" starts where it ends. After a larger default font
// and a new layout pass, the same label must grow by more than 40 pixels.
TEST_F(LayoutTest, AWidthThatFollowsItsTextFollowsFontsRegisteredLater) {
  addLayout(L"auto.xml", "size=\"400,40\"",
            R"(<HorizontalLayout><Label name="word" text="立即安装 Install" autocalcwidth="true" textpadding="20,0,20,0"/><Control name="rest"/></HorizontalLayout>)");
  TestWindow window(L"auto.xml");
  ASSERT_TRUE(window.open());
  const LONG small = window.findControl(L"word")->getPos().right;
  EXPECT_GT(small, 40 + 60) << "the text's width plus its padding";
  EXPECT_EQ(window.findControl(L"rest")->getPos().left, small);
  window.setDefaultFont(L"微软雅黑", 24);
  window.getManager().updateLayout();
  EXPECT_GT(window.findControl(L"word")->getPos().right, small + 40);
}

}  // namespace
