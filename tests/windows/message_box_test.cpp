// The message box: one per content, taller for long texts, buttons in order
// with the primary one pressed by Enter, the close button (and Escape) with
// its closing action, and each action run once.
#include "windows_fixture.h"
#include "ui/message_box.h"

namespace windows_tests {
namespace {

// Fixture whose helpers measure texts with a throwaway box, because measuring goes through a
// window's manager and its fonts.
class MessageBoxTest : public WindowsTest {
 protected:
  // A text of Chinese characters whose width in the box's font 1 is the
  // largest that does not exceed `pixels`.
  std::wstring textOfWidth(int pixels) {
    // The probe has an empty title and no buttons. It is used only for its manager and destroyed
    // before returning.
    auto* probe = dynamic_cast<msg::MessageBoxWindow*>(msg::showMessageBox(0, msg::kIconNotice, L"", L"probe", {}));
    EXPECT_NE(probe, nullptr);
    std::wstring text;
    while (probe->getManager().measureText(text + L"测", 1).cx <= pixels) text += L"测";
    probe->destroyWindow();
    return text;
  }
  int widthOf(const std::wstring& text) {
    auto* probe = dynamic_cast<msg::MessageBoxWindow*>(msg::showMessageBox(0, msg::kIconNotice, L"", L"probe", {}));
    // Measures in font 1, the same font textOfWidth uses, so the two helpers agree.
    const int width = probe->getManager().measureText(text, 1).cx;
    probe->destroyWindow();
    return width;
  }
};

TEST_F(MessageBoxTest, ALongTextAddsA20PixelRowPer300Pixels) {
  struct Case {
    int width;
    int extraRows;
  };
  // Each whole 300 pixels of text width adds one 20-pixel row: 299 gives 0, 320 gives 1, and 650
  // gives 2 (650 / 300 = 2). The window heights are then 220, 240 and 260.
  for (const Case& c : {Case{299, 0}, Case{650, 2}, Case{320, 1}}) {
    SCOPED_TRACE(c.width);
    const std::wstring text = textOfWidth(c.width);
    // Whole characters can fall short of the target width, so this checks the text really lands in
    // the intended band.
    ASSERT_EQ(widthOf(text) / 300, c.extraRows) << "the text is " << widthOf(text) << " pixels wide";
    auto* box = dynamic_cast<msg::MessageBoxWindow*>(
        msg::showMessageBox(0, msg::kIconNotice, L"提示", text, {msg::confirmButton()}));
    ASSERT_NE(box, nullptr);
    const RECT rc = box->getWindowRect();
    EXPECT_EQ(DuiLib::rectWidth(rc), 436);
    EXPECT_EQ(DuiLib::rectHeight(rc), 220 + 20 * c.extraRows);
    // The root layout is 36 pixels shorter than the window (184 against 220) and grows by the same
    // 20 per row.
    EXPECT_EQ(box->findControl(L"rootLayout")->getFixedHeight(), 184 + 20 * c.extraRows);
    box->getManager().updateLayout();
    // After layout, the actual position must match the fixed height, not only the stored value.
    EXPECT_EQ(DuiLib::rectHeight(box->findControl(L"rootLayout")->getPos()), 184 + 20 * c.extraRows);
    box->destroyWindow();
  }
}

TEST_F(MessageBoxTest, TwoIdenticalRequestsShowOneBoxUntilItCloses) {
  EXPECT_NE(msg::showMessageBox(0, msg::kIconNotice, L"提示", L"网络连接失败", {msg::confirmButton()}), nullptr);
  // Another title and button still return null: duplicates are matched by content alone.
  EXPECT_EQ(msg::showMessageBox(0, msg::kIconNotice, L"另一个标题", L"网络连接失败", {msg::cancelButton()}), nullptr);
  EXPECT_EQ(visibleWindowsOf(L"MessageBoxWindow"), 1);
  EXPECT_NE(msg::showMessageBox(0, msg::kIconNotice, L"提示", L"另一段文字", {msg::confirmButton()}), nullptr);
  EXPECT_EQ(visibleWindowsOf(L"MessageBoxWindow"), 2);

  msg::MessageBoxWindow* first = nullptr;
  // Two boxes are open, so every offscreen window is searched for the one with the first content.
  for (auto* host : OffscreenWindowHost::stack()) {
    auto* box = dynamic_cast<msg::MessageBoxWindow*>(DuiLib::CWindowWnd::fromHost(host));
    if (box && box->content() == L"网络连接失败") first = box;
  }
  ASSERT_NE(first, nullptr);
  clickButton(*first, L"确定");
  settle();
  // Once that box has closed, its content is free again and the same request shows a new box.
  EXPECT_FALSE(msg::isMessageBoxOpen(L"网络连接失败"));
  EXPECT_NE(msg::showMessageBox(0, msg::kIconNotice, L"提示", L"网络连接失败", {msg::confirmButton()}), nullptr);
}

TEST_F(MessageBoxTest, ButtonsKeepTheirOrderAndEachActionRunsOnce) {
  std::vector<std::string> ran;
  // The third field of each button marks the primary one; the last argument is the closing action.
  msg::showMessageBox(0, msg::kIconNotice, L"安装建议", L"该目录磁盘空间不足",
                      {{L"不，谢谢", [&] { ran.push_back("decline"); }, false},
                       {L"好的", [&] { ran.push_back("accept"); }, true}},
                      [&] { ran.push_back("close"); });
  msg::MessageBoxWindow* box = messageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(buttonTexts(*box), (std::vector<std::wstring>{L"不，谢谢", L"好的"}));
  EXPECT_EQ(box->getControlText(L"titlelabel"), L"安装建议");
  // The buttons are at least 108 wide and carry their style.
  box->getManager().updateLayout();
  EXPECT_GE(DuiLib::rectWidth(boxButton(*box, L"好的")->getPos()), 108);
  clickButton(*box, L"好的");
  EXPECT_FALSE(hostOf(*box)->isVisible()) << "the box hides before the action";
  settle();
  // Only the pressed button's action ran, not the closing action.
  EXPECT_EQ(ran, std::vector<std::string>{"accept"});
  EXPECT_EQ(messageBox(), nullptr);
}

TEST_F(MessageBoxTest, TheCloseButtonRunsTheClosingActionOrOnlyCloses) {
  int closed = 0;
  msg::showMessageBox(0, msg::kIconNotice, L"提示", L"带关闭动作", {msg::confirmButton()}, [&] { ++closed; });
  click(*messageBox(), L"closebtn");
  settle();
  // The close button runs the closing action exactly once.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(messageBox(), nullptr);

  bool pressed = false;
  msg::showMessageBox(0, msg::kIconNotice, L"提示", L"没有关闭动作", {msg::confirmButton([&] { pressed = true; })});
  click(*messageBox(), L"closebtn");
  settle();
  EXPECT_EQ(messageBox(), nullptr);
  // Without a closing action the close button only closes, and no button's action runs.
  EXPECT_FALSE(pressed) << "closing is not pressing a button";
}

TEST_F(MessageBoxTest, EnterPressesThePrimaryButtonAndEscapeActsAsTheCloseButton) {
  std::vector<std::string> ran;
  msg::showMessageBox(0, msg::kIconNotice, L"提示", L"键盘", {{L"退出", [&] { ran.push_back("quit"); }, false},
                                                          {L"重试", [&] { ran.push_back("retry"); }, true}},
                      [&] { ran.push_back("close"); });
  // Enter presses the button marked primary, here the second one.
  hostOf(*messageBox())->pressKey(VK_RETURN);
  settle();
  EXPECT_EQ(ran, std::vector<std::string>{"retry"});

  msg::showMessageBox(0, msg::kIconNotice, L"提示", L"键盘", {{L"退出", [&] { ran.push_back("quit"); }, false}},
                      [&] { ran.push_back("close"); });
  // With only a non-primary button, Escape runs the closing action, as the close button does.
  hostOf(*messageBox())->pressKey(VK_ESCAPE);
  settle();
  EXPECT_EQ(ran, (std::vector<std::string>{"retry", "close"}));
  EXPECT_EQ(messageBox(), nullptr);
}

TEST_F(MessageBoxTest, WithoutAnIconTheTextTakesTheWholeWidth) {
  msg::showMessageBox(0, msg::kIconNone, L"提示", L"没有图标", {msg::confirmButton()});
  msg::MessageBoxWindow* box = messageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->findControl(L"msgiconimage")->isOwnVisible());
  // With the icon hidden, the description gets a fixed width of 340.
  EXPECT_EQ(box->findControl(L"descriptlabel")->getFixedWidth(), 340);
}

}  // namespace
}  // namespace windows_tests
