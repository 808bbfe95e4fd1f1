/*
 * Runs the installer's controller on the UI thread. entrance stops when the model reports another
 * copy running; otherwise it shows the main frame and opens the IPC endpoint with this object as
 * the handler. showMainFrame creates the window at most once and, on every call, shows and raises
 * it and applies the Windows-version gate. IPC messages from a second copy or from the full
 * installer wake the window, report a success, or turn an error code into a help box. Handlers
 * look the frame up through mainFrame each time instead of keeping a pointer. quitLoop posts the
 * quit message where the run must end.
 */
#include "app/bx_downloader_impl.h"

#include <cstdint>

#include "config/config_imp.h"
#include "config/installer_contract.h"
#include "model/bx_downloader_model.h"
#include "platform/event_loop.h"
#include "report/event_reports.h"
#include "report/event_vocabulary.h"
#include "tasks/thread_check.h"
#include "ui/bx_downloader_main_frame.h"
#include "ui/language_text.h"
#include "ui/message_box.h"
#include "utility/log.h"
#include "utility/ufile.h"
#include "utility/usystem.h"

namespace {

// Lines of the helpers below are written under the member they belong to:
// other programs and people look for them there.
constexpr const char* kShowMainFrame = "BXDownloaderImpl::showMainFrame";
constexpr const char* kOnHandleWindowIPC = "BXDownloaderImpl::onHandleWindowIPC";

// WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, and on Windows before Vista
// WS_SYSMENU | WS_THICKFRAME as well.
constexpr UINT kMainStyle = 0x86000000u;
constexpr UINT kMainStyleOldWindows = 0x860C0000u;
// The program's icon.
constexpr const wchar_t* kIconPicture = L"icon.png";

// Content of the version-gate and install-error message boxes below.
const wchar_t* const kOldWindowsNotice =
    L"此软件版本与正在运行的windows版本不兼容\r\n请更新为windows 7以上版本后重新安装";
const wchar_t* const k32BitNotice = L"当前模拟器不兼容 32 位操作系统，请下载兼容版本";
const wchar_t* const kInstallErrorContent =
    L"<f 0><n>创建文件失败，请尝试按下面顺序修复：<n><c #666666>1、重启电脑<n>2、退360等安全软件<n>"
    L"3、更换安装目录再次安装模拟器</c></f>";

// Posts quit code 0 to the UI loop; used when no window can be made and handed to the message
// boxes as a further argument.
void quitLoop() { platform::postQuitMessage(0); }

}  // namespace

bool BXDownloaderImpl::entrance() {
  UI_THREAD_CHECK();
  BXDownloaderModel* model = BXDownloaderModel::getInstance();
  // A true answer means another copy is already running; returning false keeps the caller from
  // running the message loop.
  if (model->popupExistPwnd()) {
    VLOG(L"It's exist");
    return false;
  }
  VLOG(L"player path is %ls", utility::ufile::getModuleDir().c_str());
  showMainFrame();
  // Registered under kIpcClassName, the name the full installer posts to, with this object
  // receiving the messages.
  ipc_.create(contract::kIpcClassName, this);
  report::reportEvent(report::key::kStartDownload);
  return true;
}

BXDownloaderMainFrame* BXDownloaderImpl::mainFrame() const {
  // Null when no window was ever made, and also when the stored handle maps to no
  // BXDownloaderMainFrame.
  return mainWindow_ ? dynamic_cast<BXDownloaderMainFrame*>(DuiLib::CWindowWnd::fromHandle(mainWindow_)) : nullptr;
}

void BXDownloaderImpl::showMainFrame() {
  UI_THREAD_CHECK();
  VLOG(L"player, create main window...");
  // Creation is tried only once, so after a failed or closed window later calls, such as a
  // wake-up, end at the null check below.
  if (!mainFrameCreated_ && !createMainFrame()) return;
  BXDownloaderMainFrame* frame = mainFrame();
  if (!frame) return;  // closed already; the installer is ending
  frame->showWindow(true, true);
  frame->moveShadow();
  frame->bringToTop();
  if (frame->isMinimized()) frame->restore();
  frame->bringToTop();
  // The gate runs on every show, so a wake-up on unsupported Windows brings its notice up again.
  applyVersionGate(*frame);
}

// Created once: a window that was closed is not made again.
bool BXDownloaderImpl::createMainFrame() {
  // Set before the attempt, so a failed creation is never retried.
  mainFrameCreated_ = true;
  auto* frame = new BXDownloaderMainFrame();
  const UINT style = utility::usystem::isVistaOrLater() ? kMainStyle : kMainStyleOldWindows;
  mainWindow_ = frame->create(0, L"", style, 0);
  if (!mainWindow_) {
    // Nothing could be shown: the installer ends instead of waiting unseen.
    VLOG(L"the main window could not be created; the installer ends");
    // The frame deletes itself only when its window is destroyed, so a frame without a window is
    // deleted here.
    delete frame;
    quitLoop();
    return false;
  }
  frame->setIconFromPng(kIconPicture);
  frame->centerWindow();
  frame->createShadow();
  return true;
}

void BXDownloaderImpl::applyVersionGate(BXDownloaderMainFrame& frame) {
  UI_THREAD_CHECK();
  const HWND owner = frame.getHWND();
  // Before Vista the only choice is to quit: the single button reports the old-Windows reason and
  // closes the frame.
  if (!utility::usystem::isVistaOrLater()) {
    msg::showMessageBox(owner, msg::kIconNotice, L"提示", kOldWindowsNotice,
                        {{L"确定", [this] { quitForOldWindows(); }, true}});
    return;
  }
  if (utility::usystem::is64BitOS()) return;
  VLOG_AS(kShowMainFrame, L"32 system!!!");
  const Edition edition = ConfigImp::getInstance()->edition;
  // On 32-bit Windows only editions Vireo5x64 and Vireo9 get the 32-bit notice; every other
  // edition goes on unchallenged.
  if (edition != Edition::Vireo5x64 && edition != Edition::Vireo9) return;
  msg::showMessageBox(owner, msg::kIconNotice, L"提示", k32BitNotice,
                      {{L"退出", [this] { quitFor32BitWindows(); }, false},
                       {L"立即下载",
                        [this] {
                          // The frame is looked up again at click time rather than captured, since
                          // it may have closed meanwhile.
                          if (BXDownloaderMainFrame* frame = mainFrame()) frame->showTo32PlayerFrame();
                        },
                        true}},
                      quitLoop);
}

void BXDownloaderImpl::closeMainFrame() {
  // Does nothing when the frame is already gone.
  if (BXDownloaderMainFrame* frame = mainFrame()) frame->close(1);
}

void BXDownloaderImpl::quitForOldWindows() {
  UI_THREAD_CHECK();
  // The cancel is reported with Flush::Yes before the frame closes.
  report::reportCancel(report::reason::kWinXp, report::Flush::Yes);
  closeMainFrame();
}

void BXDownloaderImpl::quitFor32BitWindows() {
  UI_THREAD_CHECK();
  report::reportCancel(report::reason::kWin32, report::Flush::Yes);
  closeMainFrame();
}

int BXDownloaderImpl::onHandleWindowIPC(unsigned int message, WPARAM wParam, LPARAM lParam) {
  UI_THREAD_CHECK();
  VLOG(L"onHandleWindowIPC, msg = %d", static_cast<int>(message));
  switch (message) {
    case contract::kMsgWakeUp:
      showMainFrame();
      break;
    case contract::kMsgInstallError:
      // wParam is cut to 32 bits and read as signed, so an error posted as 0xFFFFFFFF arrives as
      // -1.
      onInstallError(static_cast<int>(static_cast<std::int32_t>(wParam)));
      break;
    case contract::kMsgInstallSucceeded:
      VLOG(L"install sucess");
      report::reportEvent(report::key::kCompleteInstall, report::Flush::Yes);
      break;
    case contract::kMsgInstallProgress:
      VLOG(L"install progress: %d", static_cast<int>(wParam));
      break;
    default:
      break;
  }
  // Always 0, whatever the message.
  return 0;
}

void BXDownloaderImpl::onInstallError(int code) {
  UI_THREAD_CHECK();
  VLOG_AS(kOnHandleWindowIPC, L"install error %d", code);
  VLOG_AS(kOnHandleWindowIPC, L"player install error! %d", code);
  // The code is turned back into its unsigned 32-bit pattern, so -1 is reported as 0xFFFFFFFF, the
  // value that was posted.
  report::reportInstallError(static_cast<WPARAM>(static_cast<std::uint32_t>(code)));
  BXDownloaderMainFrame* frame = mainFrame();
  // Without a window there is no box, but the error has already been reported.
  if (!frame) return;
  msg::showMessageBox(frame->getHWND(), msg::kIconNotice, getLanguageText("error"), kInstallErrorContent,
                      {{getLanguageText("cancel"), [this] { closeMainFrame(); }, false},
                       {getLanguageText("view_help"),
                        [this] {
                          utility::usystem::openUrl(getLanguageText("link_install_error_help"));
                          closeMainFrame();
                        },
                        true}},
                      quitLoop);
  // Marked only on the path where the frame exists, after its box has been set up.
  frame->markInstallError();
}
