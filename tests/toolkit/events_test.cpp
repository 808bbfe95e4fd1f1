// Input reaches controls and notifications reach the window's notify
// tables: clicks, options, the edit box's focus, tab pages, the caption
// drag, tooltips and the window manager's close.
#include "toolkit_fixture.h"
#include "ui/toolkit/edit_ui.h"
#include "ui/toolkit/option_ui.h"
#include "ui/toolkit/tab_layout_ui.h"

namespace {

using namespace toolkit_tests;
using DuiLib::TNotifyUI;

// A 300 x 200 window: a 40-pixel caption with "closebtn" at its right end,
// then a row of controls.
const char* kBody = R"(
<VerticalLayout bkcolor="#FF202020">
  <HorizontalLayout height="40">
    <Label name="title" text="@title_id" tooltip="@missing_tip"/>
    <Button name="closebtn" width="40" tooltip="@close_tip"/>
  </HorizontalLayout>
  <HorizontalLayout height="40">
    <Button name="go" text="Go" width="60"/>
    <Option name="agree" width="60" selected="true"/>
    <Option name="r1" group="g" width="40"/>
    <Option name="r2" group="g" width="40"/>
    <Edit name="path" text="C:/x" bkcolor="#FFFFFFFF"/>
  </HorizontalLayout>
  <TabLayout name="tabs">
    <Label name="page0" text="zero"/>
    <Label name="page1" text="one"/>
  </TabLayout>
</VerticalLayout>)";

// Every test loads kBody as events.xml, 300 x 200, and the caption attribute makes the top 40
// pixels the drag area.
class EventsTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    addLayout(L"events.xml", "size=\"300,200\" caption=\"0,0,0,40\"", kBody);
  }
  // The centre of a control.
  static POINT centre(TestWindow& w, const wchar_t* name) {
    const RECT& r = w.findControl(name)->getPos();
    // Integer midpoint; a rectangle of 0,40,60,80 gives 30,60.
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static void clickOn(TestWindow& w, const wchar_t* name) {
    POINT p = centre(w, name);
    w.host()->click(p.x, p.y);
  }
};

TEST_F(EventsTest, AClickReachesTheWindowsTableBeforeTheBaseTable) {
  std::vector<std::wstring> order;
  // Rows are event type, control name and handler. The window's closebtn row runs in place of the
  // base table's, so clicking closebtn only records the name, and the window is neither closed nor
  // finalised.
  TestWindow window(L"events.xml", {{L"click", L"go", [&](TNotifyUI&) { order.push_back(L"go"); }},
                                    {L"click", L"closebtn", [&](TNotifyUI&) { order.push_back(L"closebtn"); }}});
  ASSERT_TRUE(window.open());
  clickOn(window, L"go");
  clickOn(window, L"closebtn");
  settle();
  EXPECT_EQ(order, (std::vector<std::wstring>{L"go", L"closebtn"}));
  EXPECT_FALSE(window.finalCalled) << "the window's own closebtn row replaced the base row";
}

TEST_F(EventsTest, TheBaseRowClosesForCloseButtonAndTheFinalHookMayDeleteTheWindow) {
  bool deleted = false;
  bool ownRowRan = false;
  // Allocated with new because deleteOnFinal makes the final hook delete the window; the deleted
  // flag reports when that happens.
  auto* window = new TestWindow(L"events.xml", {{L"click", L"go", [&](TNotifyUI&) { ownRowRan = true; }}});
  window->deleted = &deleted;
  window->deleteOnFinal = true;
  ASSERT_TRUE(window->open());
  clickOn(*window, L"closebtn");
  EXPECT_FALSE(ownRowRan);
  EXPECT_FALSE(deleted) << "closing waits for the message being handled";
  // The close is queued, so the deletion happens only once runUntil runs the loop.
  EXPECT_TRUE(runUntil([&] { return deleted; }));
}

TEST_F(EventsTest, BaseRowMinimisesAndAnEmptyNameRowMatchesEveryControl) {
  addLayout(L"min.xml", "size=\"100,40\"", R"(<HorizontalLayout><Button name="minbtn"/><Button name="other"/></HorizontalLayout>)");
  std::vector<std::wstring> seen;
  TestWindow catchAll(L"min.xml", {{L"click", L"", [&](TNotifyUI& m) { seen.push_back(m.sender->getName()); }}});
  ASSERT_TRUE(catchAll.open());
  // The test's expected order shows that x 75 hits other and x 25 hits minbtn.
  catchAll.host()->click(75, 20);
  catchAll.host()->click(25, 20);
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"other", L"minbtn"}));
  // A window row matching a control keeps the base row for that control from running, and the
  // empty name also matches minbtn.
  EXPECT_FALSE(catchAll.host()->isMinimized()) << "the catch-all row took the click";

  TestWindow plain(L"min.xml");
  ASSERT_TRUE(plain.open());
  plain.host()->click(25, 20);
  EXPECT_TRUE(plain.host()->isMinimized());
}

TEST_F(EventsTest, TheWindowManagersCloseActsAsTheCloseButton) {
  int asked = 0;
  TestWindow guarded(L"events.xml", {{L"click", L"closebtn", [&](TNotifyUI&) { ++asked; }}});
  ASSERT_TRUE(guarded.open());
  // requestClose behaves as a click on closebtn, so the window's own row is asked once and the
  // window stays open.
  guarded.host()->requestClose();
  settle();
  EXPECT_EQ(asked, 1);
  EXPECT_NE(guarded.getHWND(), 0u) << "the window's own row decided not to close";

  bool deleted = false;
  auto* plain = new TestWindow(L"events.xml");
  plain->deleted = &deleted;
  plain->deleteOnFinal = true;
  ASSERT_TRUE(plain->open());
  plain->host()->requestClose();
  EXPECT_TRUE(runUntil([&] { return deleted; }));
}

TEST_F(EventsTest, OptionsToggleOrSelectWithinTheirGroup) {
  TestWindow window(L"events.xml");
  ASSERT_TRUE(window.open());
  EXPECT_TRUE(window.isOptionSelected(L"agree"));
  clickOn(window, L"agree");
  EXPECT_FALSE(window.isOptionSelected(L"agree"));
  clickOn(window, L"r1");
  clickOn(window, L"r2");
  clickOn(window, L"r2");  // selecting the selected one of a group changes nothing
  EXPECT_FALSE(window.isOptionSelected(L"r1"));
  EXPECT_TRUE(window.isOptionSelected(L"r2"));
  // Toggling agree sends click and then selectchanged. Picking r2 sends click, then r1's unselect,
  // then r2's select. Clicking r2 a second time sends only click.
  EXPECT_EQ(window.notifications,
            (std::vector<std::wstring>{L"click:agree", L"selectchanged:agree", L"click:r1", L"selectchanged:r1",
                                       L"click:r2", L"selectchanged:r1", L"selectchanged:r2", L"click:r2"}));
}

TEST_F(EventsTest, APressAndReleaseOutsideTheButtonIsNoClick) {
  TestWindow window(L"events.xml");
  ASSERT_TRUE(window.open());
  POINT go = centre(window, L"go");
  window.host()->mouseMove(go.x, go.y);
  window.host()->mouseDown(go.x, go.y);
  window.host()->mouseMove(250, 150);
  // The release lands far from go, so no click is sent even though the press was on it.
  window.host()->mouseUp(250, 150);
  EXPECT_TRUE(window.notifications.empty());
  // Disabled buttons take no clicks either.
  window.enableControl(L"go", false);
  clickOn(window, L"go");
  EXPECT_TRUE(window.notifications.empty());
}

TEST_F(EventsTest, TheEditBoxTakesTypedTextAndSaysWhenItLosesTheFocus) {
  TestWindow window(L"events.xml");
  ASSERT_TRUE(window.open());
  clickOn(window, L"path");
  window.host()->typeText(L"/游戏");
  // Typing goes after the existing text: C:/x plus /游戏 gives C:/x/游戏.
  EXPECT_EQ(window.getControlText(L"path"), L"C:/x/游戏");
  clickOn(window, L"go");
  // Clicking go moves the focus away first, so killfocus:path comes before click:go.
  EXPECT_EQ(window.notifications, (std::vector<std::wstring>{L"setfocus:path", L"textchanged:path",
                                                             L"killfocus:path", L"click:go"}));
  // Another window taking the keyboard also ends the edit.
  clickOn(window, L"path");
  // The window losing keyboard focus also ends the edit.
  window.host()->setWindowFocus(false);
  EXPECT_EQ(window.notifications.back(), L"killfocus:path");
}

TEST_F(EventsTest, ADisabledOrHiddenEditTakesNoTyping) {
  TestWindow window(L"events.xml");
  ASSERT_TRUE(window.open());
  window.enableControl(L"path", false);
  clickOn(window, L"path");
  window.host()->typeText(L"zz");
  EXPECT_EQ(window.getControlText(L"path"), L"C:/x");
  window.enableControl(L"path", true);
  clickOn(window, L"path");
  // Hiding the focused edit takes its focus away, so the typing that follows is dropped and
  // killfocus is the last notification.
  window.showControl(L"path", false);
  settle();
  window.host()->typeText(L"zz");
  EXPECT_EQ(window.getControlText(L"path"), L"C:/x");
  EXPECT_EQ(window.notifications.back(), L"killfocus:path");
}

TEST_F(EventsTest, TabPagesSwitchWithANotification) {
  TestWindow window(L"events.xml");
  ASSERT_TRUE(window.open());
  EXPECT_TRUE(window.findControl(L"page0")->isVisible());
  EXPECT_TRUE(window.selectTab(L"tabs", 1));
  EXPECT_FALSE(window.findControl(L"page0")->isVisible());
  EXPECT_TRUE(window.findControl(L"page1")->isVisible());
  // Index 5 is out of range for two pages, so it is refused: the selection stays at 1 and no
  // second tabselect is sent.
  EXPECT_FALSE(window.selectTab(L"tabs", 5));
  EXPECT_EQ(window.findControl<DuiLib::CTabLayoutUI>(L"tabs")->getCurSel(), 1);
  EXPECT_EQ(window.notifications, std::vector<std::wstring>{L"tabselect:tabs"});
}

TEST_F(EventsTest, APressInTheCaptionDragsUnlessAControlTakesIt) {
  TestWindow window(L"events.xml", {{L"click", L"title", [](TNotifyUI&) {}}});
  ASSERT_TRUE(window.open());
  window.host()->click(150, 60);  // below the caption
  EXPECT_EQ(window.host()->captionDrags(), 0);
  window.host()->click(5, 5);  // caption, on nothing that takes clicks... but "title" has a row
  EXPECT_EQ(window.host()->captionDrags(), 0);
  TestWindow plain(L"events.xml");
  ASSERT_TRUE(plain.open());
  // Without a row for title, the same caption point starts one drag.
  plain.host()->click(5, 5);
  EXPECT_EQ(plain.host()->captionDrags(), 1);
  clickOn(plain, L"closebtn");
  EXPECT_EQ(plain.host()->captionDrags(), 1) << "the close button takes its own press";
}

TEST_F(EventsTest, APressOnTheSizeBoxBorderResizesTheWindow) {
  addLayout(L"sized.xml", "size=\"200,100\" sizebox=\"4,4,6,6\" caption=\"0,0,0,30\"", R"(<VerticalLayout><Button name="b"/></VerticalLayout>)");
  TestWindow window(L"sized.xml");
  ASSERT_TRUE(window.open());
  struct Case {
    int x, y;
    DuiLib::ResizeEdge edge;
  };
  // sizebox holds border widths. Since y 95 counts as bottom in a 100-pixel-high window, the
  // bottom strip spans 94 to 99 (6 pixels). The point 197,97 lies in both the right and bottom
  // strips and yields BottomRight.
  for (Case c : {Case{1, 50, DuiLib::ResizeEdge::Left}, Case{196, 50, DuiLib::ResizeEdge::Right},
                 Case{197, 97, DuiLib::ResizeEdge::BottomRight}, Case{2, 2, DuiLib::ResizeEdge::TopLeft},
                 Case{100, 95, DuiLib::ResizeEdge::Bottom}}) {
    window.host()->mouseMove(c.x, c.y);
    window.host()->mouseDown(c.x, c.y);
    window.host()->mouseUp(c.x, c.y);
    EXPECT_EQ(window.host()->lastResizeDrag(), c.edge) << c.x << "," << c.y;
  }
  EXPECT_TRUE(window.notifications.empty()) << "the border takes the press before the button under it";
  EXPECT_EQ(window.host()->captionDrags(), 0);
}

TEST_F(EventsTest, TextsAndTooltipsResolveThroughTheTextTable) {
  // Layout values beginning with @ are looked up in this shared table when a window opens.
  DuiLib::TextTable::instance().set(L"title_id", L"拓岚模拟器");
  DuiLib::TextTable::instance().set(L"close_tip", L"关闭");
  TestWindow window(L"events.xml");
  ASSERT_TRUE(window.open());
  EXPECT_EQ(window.getControlText(L"title"), L"拓岚模拟器");
  POINT close = centre(window, L"closebtn");
  EXPECT_EQ(window.host()->tooltipAt(close.x, close.y), L"关闭");
  EXPECT_EQ(window.host()->tooltipAt(5, 5), L"@missing_tip") << "a missing id stays as written";
  // Text set at run time that begins with @ and is not in the table also stays as written.
  window.setControlText(L"title", L"@nowhere");
  EXPECT_EQ(window.getControlText(L"title"), L"@nowhere");
  window.host()->mouseMove(close.x, close.y);
  // The cursor is a hand over the close button and goes back to an arrow at 150,150.
  EXPECT_EQ(window.host()->cursor(), DuiLib::CursorKind::Hand);
  window.host()->mouseMove(150, 150);
  EXPECT_EQ(window.host()->cursor(), DuiLib::CursorKind::Arrow);
}

}  // namespace
