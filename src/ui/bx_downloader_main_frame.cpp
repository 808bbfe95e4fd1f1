/*
 * Builds and drives the installer's main window. The constructor registers click handlers.
 * initWindow() sets fonts, texts and a title timer, and gives the model the callbacks through
 * which download and install results come back. Child windows (exit box, error box, 32-bit edition
 * frame, shadow) are made on demand, and each clears its pointer here through a closing callback.
 * onDestroy() kills the timers, stops game delivery and deletes the model. onFinalMessage() then
 * frees the window, unless that thread was let go, and posts the quit.
 */
#include "ui/bx_downloader_main_frame.h"

#include "config/config_imp.h"
#include "config/services.h"
#include "model/bx_downloader_model.h"
#include "platform/event_loop.h"
#include "report/event_reports.h"
#include "report/event_vocabulary.h"
#include "tasks/thread_check.h"
#include "ui/downloader_box.h"
#include "ui/downloader_error_box.h"
#include "ui/language_bundle_loading.h"
#include "ui/language_text.h"
#include "ui/message_box.h"
#include "ui/toolkit/container_ui.h"
#include "ui/zk_shadow_bg_frame.h"
#include "ui/zk_to32_player_frame.h"
#include "utility/log.h"
#include "utility/usystem.h"

namespace {

constexpr const wchar_t* kFace = L"微软雅黑";
// Font id n gets 12 + 2n pixels: id 3 gets 18, id 6 gets 24.
constexpr int kFontCount = 7;  // fonts 0 to 6: 12, 14, ... 24 pixels
constexpr UINT kTitleTickMs = 1000;
// A size with a side under this, for example 20 × 400, leaves the shadow where it is.
constexpr int kSmallestShadowedSide = 30;

// The licence page: the web site's page, always over HTTPS.
std::wstring licenceAddress() {
  std::wstring site = config::serviceAddresses().web;
  const std::wstring plain = L"http://";
  if (site.compare(0, plain.size(), plain) == 0) site = L"https://" + site.substr(plain.size());
  return site + config::kLicencePath;
}

// The host name of an address ("http://www.vireo.example/" -> "www.vireo.example").
std::wstring hostOf(const std::wstring& address) {
  std::wstring host = address;
  if (size_t scheme = host.find(L"://"); scheme != std::wstring::npos) host = host.substr(scheme + 3);
  host = host.substr(0, host.find_first_of(L"/?#"));
  if (size_t at = host.rfind(L'@'); at != std::wstring::npos) host = host.substr(at + 1);
  // A ] marks a bracketed literal such as "[::1]:80": its colons are not cut, so the port stays on
  // it too.
  if (size_t colon = host.rfind(L':'); colon != std::wstring::npos && host.find(L']') == std::wstring::npos) {
    host = host.substr(0, colon);
  }
  return host;
}

// A title followed by a space and the display version when the model holds one.
std::wstring withDisplayVersion(const BXDownloaderModel& model, std::wstring title) {
  const std::wstring version = model.getPlayerAddress().versionShow;
  // An empty version leaves the title unchanged, with no trailing space.
  if (!version.empty()) title += L" " + version;
  return title;
}

// Every control of the tree with the name (pages may repeat a name).
template <class F>
void forEachNamed(DuiLib::CControlUI* control, const std::wstring& name, F&& f) {
  if (!control) return;
  // The control itself is checked before its children, and the search goes on after a match, so
  // every control of that name in the tree is reached.
  if (control->getName() == name) f(control);
  // Only containers are descended into; any other control ends the recursion.
  if (auto* container = dynamic_cast<DuiLib::CContainerUI*>(control)) {
    for (int i = 0; i < container->getCount(); ++i) forEachNamed(container->getItemAt(i), name, f);
  }
}

}  // namespace

BXDownloaderMainFrame::BXDownloaderMainFrame() {
  // Each entry maps a notify type and a control name to a handler; the customise and back buttons
  // only flip customExpanded_ and refresh the panel.
  addNotifyTable({
      {L"click", L"installnowbtn", [this](DuiLib::TNotifyUI&) { startInstallation(); }},
      {L"click", L"userdefinitionBtn",
       [this](DuiLib::TNotifyUI&) {
         customExpanded_ = true;
         updateCustomPanel();
       }},
      {L"click", L"backBtn",
       [this](DuiLib::TNotifyUI&) {
         customExpanded_ = false;
         updateCustomPanel();
       }},
      {L"killfocus", L"pathedit", [this](DuiLib::TNotifyUI&) { onPathEditLeft(); }},
      {L"click", L"browsebtn", [this](DuiLib::TNotifyUI&) { onChangePathClicked(); }},
      {L"click", L"protocollinkbtn", [this](DuiLib::TNotifyUI&) { openLink(licenceAddress()); }},
      {L"click", L"addQQGroupBtn", [this](DuiLib::TNotifyUI&) { openLink(config::serviceAddresses().chat); }},
      {L"click", L"closebtn", [this](DuiLib::TNotifyUI&) { onCloseClicked(); }},
      {L"click", L"homepageBtn",
       [this](DuiLib::TNotifyUI&) { openLink(ConfigImp::getInstance()->getHomePage()); }},
      {L"click", L"tastenowbtn", [this](DuiLib::TNotifyUI&) { onStartEmulatorClicked(); }},
      {L"click", L"confirmprotocolbtn", [this](DuiLib::TNotifyUI&) { selectPage(kSetupPage); }},
      {L"selectchanged", L"acceptprotocolopt", [this](DuiLib::TNotifyUI&) { updateInstallPage(); }},
  });
}

BXDownloaderMainFrame::~BXDownloaderMainFrame() = default;

// The model is looked up through getInstance() on each call; this frame holds no pointer to it.
BXDownloaderModel& BXDownloaderMainFrame::model() const { return *BXDownloaderModel::getInstance(); }

std::wstring BXDownloaderMainFrame::getSkinFile() const {
  return utility::usystem::isVistaOrLater() ? L"mainframe.xml" : L"mainframe_xp.xml";
}

UINT BXDownloaderMainFrame::getClassStyle() const { return CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS; }

// ---- initialisation ---------------------------------------------------------

void BXDownloaderMainFrame::initWindow() {
  UI_THREAD_CHECK();
  registerFonts();
  loadLanguageBundle(model());
  setWindowText(kCaption);
  updateInstallPage();
  setControlText(L"pathedit", model().getInstallPath());
  setControlText(L"titlename", kCaption);
  showHomePageHost();
  if (utility::usystem::isWindows11()) {
    if (DuiLib::CControlUI* label = findControl(L"preReadyLabel")) {
      label->setFloatPos(RECT{0, 290, 640, 332});
      label->setFixedHeight(42);
      label->setFixedWidth(640);
    }
  }
  // The handlers are installed before startEnvironmentCheck(), so its result can reach
  // onEnvironmentResult().
  giveModelItsHandlers();
  model().startEnvironmentCheck();
  // The one-second tick lets a display version that the model learns later show up in the title;
  // the task captures this and is killed with titleTimer_ in onDestroy().
  titleTimer_.start(kTitleTickMs, new FunctionRunable([this] { updateTitle(); }));
}

void BXDownloaderMainFrame::registerFonts() {
  setDefaultFont(kFace, 12);
  for (int id = 0; id < kFontCount; ++id) addFont(id, kFace, 12 + 2 * id);
}

void BXDownloaderMainFrame::giveModelItsHandlers() {
  BXDownloaderModel::Notifications n;
  // Every callback only forwards to a member of this window and captures this.
  n.onDownloadProgress = [this](int percent, int received, int total) {
    onDownloadProgress(percent, received, total);
  };
  n.onDownloadSucceeded = [this] { onDownloadSucceeded(); };
  n.onDownloadFailed = [this] { onDownloadFailed(); };
  n.onInstallFinished = [this](bool success) { onInstallFinished(success); };
  n.onAppInfo = [this](const std::wstring& background, const std::wstring& icon, const std::wstring& name) {
    onAppInfo(background, icon, name);
  };
  n.onEnvironmentResult = [this](bool running) { onEnvironmentResult(running); };
  n.onNetworkUnavailable = [this] { onNetworkUnavailable(); };
  model().setNotifications(std::move(n));
}

void BXDownloaderMainFrame::updateTitle() {
  UI_THREAD_CHECK();
  setControlText(L"titlename", withDisplayVersion(model(), kCaption));
}

void BXDownloaderMainFrame::showHomePageHost() {
  const std::wstring host = hostOf(ConfigImp::getInstance()->getHomePage());
  forEachNamed(paintManager_.getRoot(), L"homepageBtn", [&](DuiLib::CControlUI* c) { c->setText(host); });
}

// ---- window hooks -----------------------------------------------------------

LRESULT BXDownloaderMainFrame::onSize(UINT, WPARAM, LPARAM lParam, bool&) {
  // lParam carries the client width in its low word and the height in its high word.
  const int width = DuiLib::loWord(lParam), height = DuiLib::hiWord(lParam);
  VLOG_AS("BXDownloaderMainFrame::OnSize", L"OnSize, w = %d, h = %d", width, height);
  if (width >= kSmallestShadowedSide && height >= kSmallestShadowedSide) moveShadow();
  return 0;
}

LRESULT BXDownloaderMainFrame::onMove(UINT, WPARAM, LPARAM, bool&) {
  moveShadow();
  return 0;
}

LRESULT BXDownloaderMainFrame::onSetFocus(UINT, WPARAM, LPARAM, bool&) {
  moveShadow();
  return 0;
}

LRESULT BXDownloaderMainFrame::onTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // Other timer ids leave handled false, so the message goes on to other handling.
  if (wParam != kGameTimerId) return 0;
  handled = true;
  stepGameInstallStage();
  return 0;
}

LRESULT BXDownloaderMainFrame::onDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  UI_THREAD_CHECK();
  VLOG_AS("BXDownloaderMainFrame::OnDestroy", L"rootwindow onDestroy!!!!");
  if (shadowFrame_) {
    shadowFrame_->showWindow(false);
    shadowFrame_->destroyWindow();  // its closing forgets it now, while this window still exists
  }
  // The timers and the folder chooser go before the model is deleted below.
  titleTimer_.kill();
  progressTimer_.kill();
  folderChooser_.reset();
  // The game thread works for the model (the game's shortcut): it ends
  // before the model goes, and a thread let go keeps both alive.
  gameThreadLetGo_ = !stopGameDelivery();
  if (BXDownloaderModel* model = BXDownloaderModel::peekInstance()) {
    model->uninit();
    // The model is told to stay alive for the let-go thread before deleteInstance() runs.
    if (gameThreadLetGo_) model->keepAliveForLetGoThread();
    BXDownloaderModel::deleteInstance();
  }
  return WindowImplBase::onDestroy(message, wParam, lParam, handled);
}

void BXDownloaderMainFrame::onFinalMessage(HWND) {
  // A let-go thread may still reach this window, so it is not deleted then; the quit is posted in
  // both cases.
  if (gameThreadLetGo_) {
    VLOG(L"the game thread still runs; the window is kept alive");
  } else {
    delete this;
  }
  platform::postQuitMessage(0);
}

// ---- pages ------------------------------------------------------------------

void BXDownloaderMainFrame::selectPage(int index) {
  UI_THREAD_CHECK();
  // Every page change is followed by a refresh of the custom panel.
  selectTab(L"maintab", index);
  updateCustomPanel();
}

void BXDownloaderMainFrame::markInstallError() {
  UI_THREAD_CHECK();
  // finished_ is what lets onCloseClicked() close at once instead of asking through the exit box.
  installError_ = true;
  progressTimer_.kill();
  finished_ = true;
}

// ---- the close request, the finish page's button, links ---------------------

void BXDownloaderMainFrame::onCloseClicked() {
  UI_THREAD_CHECK();
  // While installing, closing is refused with a notice. After a finish, the window hides, reports
  // the cancel and closes. Otherwise the exit box decides.
  const int state = model().getState();
  if (state == kStateInstalling) {
    msg::showMessageBox(getHWND(), msg::kIconNotice, L"提示", L"正在安装模拟器，请不要退出", {{L"好的", nullptr, true}});
    return;
  }
  if (finished_) {
    hideWithShadow();
    // Flush::No: the event waits for the reporter's next batch rather than waking its thread.
    report::reportCancel(report::reason::kInstalled, report::Flush::No);
    close(1);
    return;
  }
  showExitBox(state);
}

void BXDownloaderMainFrame::onStartEmulatorClicked() {
  UI_THREAD_CHECK();
  // The game is launched before the window hides and the loop is told to quit.
  model().runGame();
  hideAndQuit();
}

void BXDownloaderMainFrame::hideAndQuit() {
  hideWithShadow();
  // Only the quit is posted; the window is hidden, not destroyed, here.
  platform::postQuitMessage(0);
}

void BXDownloaderMainFrame::openLink(const std::wstring& address) {
  UI_THREAD_CHECK();
  utility::usystem::openUrl(address);
  report::reportJump(address);
}

// ---- dialogs ----------------------------------------------------------------

void BXDownloaderMainFrame::showExitBox(int state) {
  UI_THREAD_CHECK();
  if (exitBox_) {
    // Its closing forgets it; the new box is the one to remember.
    DownloaderBox* old = exitBox_;
    exitBox_ = nullptr;
    old->close(IDCANCEL);
  }
  // The callback compares before clearing, so an older box that closes later cannot forget the
  // current one.
  auto* box = new DownloaderBox(this, state, [this](DownloaderBox* closed) {
    if (exitBox_ == closed) exitBox_ = nullptr;
  });
  // When create fails, the box is deleted here and exitBox_ stays null.
  if (!box->create(getHWND(), L"", WS_POPUP, 0)) {
    VLOG(L"the exit box could not be created");
    delete box;
    return;
  }
  exitBox_ = box;
  box->centerWindow();
  box->showWindow(true, true);
}

void BXDownloaderMainFrame::showErrorBox() {
  UI_THREAD_CHECK();
  // A second call reuses the open box and only shows it again.
  if (!errorBox_) {
    auto* box = new DownloaderErrorBox(model().getShowUrl(), [this](bool retry) {
      // Closing clears errorBox_; a retry starts the download again through the model.
      errorBox_ = nullptr;
      if (retry) model().realDownloadPlayer();
    });
    if (!box->create(getHWND(), L"", WS_POPUP, 0)) {
      VLOG(L"the download failure box could not be created");
      delete box;
      return;
    }
    errorBox_ = box;
    box->centerWindow();
  }
  errorBox_->showWindow(true, true);
}

void BXDownloaderMainFrame::showTo32PlayerFrame() {
  UI_THREAD_CHECK();
  if (!to32Frame_) {
    // The first callback tells the frame whether the model has a player URL. The second clears
    // to32Frame_, switches the edition and recomputes the install path before onEditionSwitched()
    // reads it.
    auto* frame = new ZKTo32PlayerFrame([] { return !BXDownloaderModel::getInstance()->getPlayerAddress().url.empty(); },
                                        [this] {
                                          to32Frame_ = nullptr;
                                          ConfigImp::getInstance()->edition = Edition::Vireo5;
                                          model().recalcInstallPath();
                                          onEditionSwitched();
                                        });
    if (!frame->create(getHWND(), L"", 0, 0)) {
      VLOG(L"the 32-bit edition window could not be created");
      delete frame;
      return;
    }
    to32Frame_ = frame;
    frame->centerWindow();
  }
  to32Frame_->showWindow(true, true);
}

void BXDownloaderMainFrame::onEditionSwitched() {
  UI_THREAD_CHECK();
  setControlText(L"pathedit", model().getInstallPath());
  // Here the title comes from the language text, not from kCaption as in initWindow().
  setControlText(L"titlename", withDisplayVersion(model(), getLanguageText("titlename")));
  // The new edition's folder decides the notice and the install button.
  updateInstallPage();
}

// ---- the shadow -------------------------------------------------------------

void BXDownloaderMainFrame::createShadow() {
  UI_THREAD_CHECK();
  // Without a compositor (and on Windows 11) the window's own rounded
  // outline is all there is.
  if (shadowFrame_ || utility::usystem::isWindows11() || !getHost() || !getHost()->isComposited()) return;
  // The closing callback clears shadowFrame_; onDestroy() and later moves rely on it to know the
  // shadow is gone.
  auto* shadow = new ZKShadowBgFrame([this] { shadowFrame_ = nullptr; });
  if (!shadow->create(0, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT)) {
    VLOG(L"the shadow window could not be created");
    delete shadow;
    return;
  }
  shadowFrame_ = shadow;
  shadow->centerWindow();
  shadow->showWindow(true, false);
}

void BXDownloaderMainFrame::moveShadow() {
  if (!shadowFrame_) return;
  // The shadow's rectangle is derived from this window's by placeAround(); SWP_NOACTIVATE keeps a
  // move made from onSetFocus() from taking the focus away.
  const RECT rc = ZKShadowBgFrame::placeAround(getWindowRect());
  shadowFrame_->setWindowPos(getHWND(), rc.left, rc.top, DuiLib::rectWidth(rc), DuiLib::rectHeight(rc),
                             SWP_NOACTIVATE | SWP_NOREDRAW);
  shadowFrame_->fitContent();
}

void BXDownloaderMainFrame::hideWithShadow() {
  // The shadow is hidden first, so it never stays on screen without its window.
  if (shadowFrame_) shadowFrame_->showWindow(false);
  showWindow(false);
}
