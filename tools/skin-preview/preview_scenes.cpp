/*
 * Describes each preview scene as a PNG name, a layout file, a window class, a font set and a
 * staging function, and opens one by creating the window, running the staging function, then
 * forcing a layout pass. The scene table is built once, on the first call, and kept for the rest
 * of the program. The message-box scenes also add buttons and make the window taller for long
 * texts.
 */
#include "preview_scenes.h"

#include "ui/toolkit/button_ui.h"
#include "ui/toolkit/container_ui.h"
#include "ui/toolkit/label_ui.h"

namespace skin_preview {

namespace {

using DuiLib::CButtonUI;
using DuiLib::CContainerUI;
using DuiLib::CControlUI;

// The folder shared by the set-up scenes.
constexpr const wchar_t* kInstallPath = L"D:\\tallis\\Vireo9\\";
// The title used by every page after set-up.
constexpr const wchar_t* kTitleWithVersion = L"拓岚模拟器 9.0.24";

// ---- the main window ----

// The set-up page once the environment check has answered.
void setupReady(PreviewWindow& w) {
  w.showControl(L"protocoleLayout", true);
  w.showControl(L"preReadyLabel", false);
  w.showControl(L"installnowbtn", true);
  w.setControlText(L"installnowbtn", L"立即安装");
  w.setControlText(L"pathedit", kInstallPath);
}

// The custom panel open (the window 44 pixels taller) with a folder that
// cannot be installed to.
void setupCustomBadPath(PreviewWindow& w) {
  // Runs the ready state first, so its texts and shown controls are in place before this state
  // changes them.
  setupReady(w);
  w.showControl(L"userdefinitionsui", true);
  w.showControl(L"userdefinitionLayout", false);
  w.showControl(L"backLayout", true);
  w.showControl(L"spaceDefineControl", false);
  RECT rc = w.getWindowRect();
  // Keeps the window's position and width; only the height becomes 444.
  w.moveWindow(rc.left, rc.top, rc.right - rc.left, 444);
  w.setControlText(L"pathedit", L"Q:\\不存在\\Vireo9\\");
  w.showControl(L"errorpathnoticeui", true);
  // Disables the install button, as an invalid folder does in the running window.
  w.enableControl(L"installnowbtn", false);
}

void downloading(PreviewWindow& w) {
  w.setControlText(L"titlename", kTitleWithVersion);
  w.selectTab(L"maintab", 1);
  w.setControlText(L"installprogresslabel", L"正在下载模拟器 ...");
  // The part inside the toolkit's <c> markup is drawn in its own colour, so the total reads apart
  // from the done amount.
  w.setControlText(L"filenamelabel", L"35M<c 8a8a8c> / 512M</c>");
  w.setProgressValue(L"installprogressbar", 48);
}

void gameDownloading(PreviewWindow& w) {
  w.setControlText(L"titlename", kTitleWithVersion);
  w.selectTab(L"maintab", 2);
  w.setControlText(L"apkinstallprogresslabel", L"正在下载游戏 ... (1/2)");
  w.setControlText(L"apkfilenamelabel", L"23M<c 8a8a8c> / 86M</c>");
  w.setProgressValue(L"apkinstallprogressbar", 27);
}

void finished(PreviewWindow& w) {
  w.setControlText(L"titlename", kTitleWithVersion);
  w.selectTab(L"maintab", 3);
}

// The older arrangement's licence page.
void licence(PreviewWindow& w) { w.selectTab(L"maintab", 1); }

// ---- the message box, filled as the installer's message box fills it ----

void setContent(PreviewWindow& w, const std::wstring& text) {
  // These attributes are set before the text, so the label lays the text out centred, multi-line
  // and with markup.
  for (auto [name, value] : {std::pair{L"align", L"center"}, {L"valign", L"vcenter"}, {L"multiline", L"true"},
                             {L"showhtml", L"true"}}) {
    w.setControlAttribute(L"descriptlabel", name, value);
  }
  w.setControlText(L"descriptlabel", text);
  // One extra 20-pixel row per 300 pixels of single-line width: a text about 650 wide gives 650 /
  // 300 = 2 rows, making the window 40 taller.
  const int extraRows = w.paintManager_.measureText(text, 1, true).cx / 300;
  if (extraRows < 1) return;
  RECT rc = w.getWindowRect();
  w.moveWindow(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top + 20 * extraRows);
  // Keeps the root's fixed height in step with the window: 184 + 20 per extra row, e.g. 224 for
  // two rows.
  if (CControlUI* root = w.findControl(L"rootLayout")) root->setFixedHeight(184 + 20 * extraRows);
}

void addButton(PreviewWindow& w, const std::wstring& text, bool primary) {
  auto* bar = w.findControl<CContainerUI>(L"bottombar");
  if (!bar) return;
  auto* button = new CButtonUI();
  const std::wstring style = primary ? L"sure" : L"cancel";
  auto image = [&](const wchar_t* state) {
    // For a primary button's hover state this gives "file='common9\btn_sure_hover.png'
    // corner='6,6,6,6'".
    return L"file='common9\\btn_" + style + L"_" + state + L".png' corner='6,6,6,6'";
  };
  // Inserts before the bar's last child, so buttons added in turn line up left to right and that
  // child stays last.
  bar->addAt(button, bar->getCount() - 1);
  button->setText(text);
  for (auto [name, value] : {std::pair<std::wstring, std::wstring>{L"height", L"32"}, {L"valign", L"vcenter"},
                             {L"textpadding", L"20,0,20,0"}, {L"padding", L"10,0,10,0"}, {L"font", L"1"},
                             {L"autocalcwidth", L"true"}, {L"minwidth", L"108"}, {L"textcolor", L"#FFFFFFFF"},
                             {L"normalimage", image(L"normal")}, {L"hotimage", image(L"hover")},
                             {L"pushedimage", image(L"pushed")}}) {
    button->setAttribute(name, value);
  }
}

void runningEmulatorBox(PreviewWindow& w) {
  w.setControlText(L"titlelabel", L"提示");
  setContent(w, L"检测到模拟器正在运行，继续安装将会退出");
  addButton(w, L"取消安装", false);
  addButton(w, L"继续安装", true);
}

// A text of about 650 pixels: two extra rows.
void longTextBox(PreviewWindow& w) {
  w.setControlText(L"titlelabel", L"错误");
  setContent(w, L"安装失败，错误码 1603。请关闭杀毒软件后重新运行安装程序，或点击“查看帮助”了解更多解决办法。");
  addButton(w, L"查看帮助", false);
  addButton(w, L"确定", true);
}

// ---- the exit box while downloading ----

void exitWhileDownloading(PreviewWindow& w) {
  w.setControlText(L"descriptlabel", L"退出后下载将会停止，确定退出吗？");
  w.setControlText(L"btnLeft", L"退出");
  w.setControlText(L"btnRight", L"继续下载");
}

// Leaves the layout exactly as it loads.
void nothing(PreviewWindow&) {}

}  // namespace

// Default font 12, and fonts 0 to 6 at 12 to 24 in steps of 2.
WindowFonts mainWindowFonts() { return {12, {12, 14, 16, 18, 20, 22, 24}}; }
WindowFonts messageBoxFonts() { return {12, {12, 14, 16, 18}}; }

const std::vector<Scene>& allScenes() {
  // Scenes with {} fonts have defaultSize 0, so the fonts the layout itself declares stay in use.
  static const std::vector<Scene> scenes = {
      {"mainframe-0-preparing.png", L"mainframe.xml", L"updateMainframe", mainWindowFonts(), nothing},
      {"mainframe-0-setup.png", L"mainframe.xml", L"updateMainframe", mainWindowFonts(), setupReady},
      {"mainframe-0-custom.png", L"mainframe.xml", L"updateMainframe", mainWindowFonts(), setupCustomBadPath},
      {"mainframe-1-download.png", L"mainframe.xml", L"updateMainframe", mainWindowFonts(), downloading},
      {"mainframe-2-game.png", L"mainframe.xml", L"updateMainframe", mainWindowFonts(), gameDownloading},
      {"mainframe-3-finish.png", L"mainframe.xml", L"updateMainframe", mainWindowFonts(), finished},
      {"mainframe_xp-0-setup.png", L"mainframe_xp.xml", L"updateMainframe", mainWindowFonts(), setupReady},
      {"mainframe_xp-1-licence.png", L"mainframe_xp.xml", L"updateMainframe", mainWindowFonts(), licence},
      {"downloaderbox.png", L"downloaderbox.xml", L"DownloaderBox", {}, nothing},
      {"downloaderbox-downloading.png", L"downloaderbox.xml", L"DownloaderBox", {}, exitWhileDownloading},
      {"downloaderErrorBox.png", L"downloaderErrorBox.xml", L"DownloaderErrorBox", {}, nothing},
      {"messagebox.png", L"common/xml_messagebox_noicon.xml", L"MessageBoxWindow", messageBoxFonts(),
       runningEmulatorBox},
      {"messagebox-long.png", L"common/xml_messagebox_noicon.xml", L"MessageBoxWindow", messageBoxFonts(),
       longTextBox},
      {"xml_shadowframe.png", L"xml_shadowframe.xml", L"zkshadowwindow_install", {}, nothing},
      {"xml_to32player.png", L"xml_to32player.xml", L"ZKTo32PlayerFrame", {}, nothing},
  };
  return scenes;
}

std::unique_ptr<PreviewWindow> openScene(const Scene& scene) {
  auto window = std::make_unique<PreviewWindow>(scene.layout, scene.windowClass, scene.fonts);
  // On failure the unique_ptr frees the window, and the caller gets null.
  if (!window->open()) return nullptr;
  scene.stage(*window);
  // The forced layout pass after staging makes shown or hidden controls and new sizes take effect
  // before the picture is rendered.
  window->getManager().updateLayout(true);
  return window;
}

}  // namespace skin_preview
