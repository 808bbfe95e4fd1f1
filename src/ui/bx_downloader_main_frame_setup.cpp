// The set-up page: the agreement, the custom-install panel with the install
// folder, and the install button. The decisions about folders are
// path_rules'; this file shows what they decide and runs what the boxes'
// buttons lead to.
#include <algorithm>

#include "model/bx_downloader_model.h"
#include "model/install_path_rules.h"
#include "report/event_reports.h"
#include "report/event_vocabulary.h"
#include "tasks/thread_check.h"
#include "ui/bx_downloader_main_frame.h"
#include "ui/language_text.h"
#include "ui/message_box.h"
#include "utility/disk.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace {

// The browser and the path box hand their folder over with forward slashes;
// the tidying of a valid folder turns them back.
std::wstring withForwardSlashes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'\\', L'/');
  return path;
}

}  // namespace

void BXDownloaderMainFrame::updateInstallPage() {
  UI_THREAD_CHECK();
  const std::wstring installPath = model().getInstallPath();
  const bool valid = helper::disk::isValidPath(installPath);
  if (findControl(L"pathedit") && getControlText(L"pathedit") != installPath) {
    setControlText(L"pathedit", installPath);
  }
  showControl(L"errorpathnoticeui", !valid);
  enableControl(L"installnowbtn", valid && isOptionSelected(L"acceptprotocolopt"));
  updateCustomPanel();
}

void BXDownloaderMainFrame::updateCustomPanel() {
  UI_THREAD_CHECK();
  showControl(L"userdefinitionsui", customExpanded_);
  showControl(L"userdefinitionLayout", !customExpanded_);
  showControl(L"backLayout", customExpanded_);
  adjustWindowHeight();
  const bool hasVmData = model().getHasVmData();
  setControlText(L"installnowbtn", hasVmData ? L"覆盖安装" : L"立即安装");
  enableControl(L"pathedit", !hasVmData);
}

void BXDownloaderMainFrame::adjustWindowHeight() {
  // Only the layout with the custom panel's spacer has the two heights (the
  // older one keeps its own size).
  if (!findControl(L"spaceDefineControl")) return;
  const RECT rc = getWindowRect();
  const int height = customExpanded_ ? kExpandedHeight : kHeight;
  if (DuiLib::rectHeight(rc) == height) return;
  // The panel takes the place of the spacer.
  showControl(L"spaceDefineControl", !customExpanded_);
  setWindowPos(0, rc.left, rc.top, DuiLib::rectWidth(rc), height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- starting the installation ----------------------------------------------

void BXDownloaderMainFrame::startInstallation() {
  UI_THREAD_CHECK();
  report::reportEvent(report::key::kStartInstallPressed);
  if (!canStartInstall()) return;
  // From here on the folder no longer changes.
  folderChooser_.reset();
  customExpanded_ = false;
  selectPage(kProgressPage);
  updateCustomPanel();
  VLOG(L"install into %ls", model().getInstallPath().c_str());
  model().startDownloadPlayerEx();
}

bool BXDownloaderMainFrame::canStartInstall() {
  UI_THREAD_CHECK();
  const path_rules::StartCheck check = path_rules::canStartInstall(model(), isOptionSelected(L"acceptprotocolopt"));
  if (check.accepted) return true;
  if (!check.languageMessage.empty()) {
    msg::showMessageBox(getHWND(), msg::kIconNotice, getLanguageText("MsgBox_error"),
                        getLanguageText(utility::ustring::wideToUtf8(check.languageMessage)), {msg::confirmButton()});
  } else if (check.notice) {
    msg::showMessageBox(getHWND(), msg::kIconNotice, check.notice->title, check.notice->text,
                        {{check.notice->button, nullptr, true}});
  }
  VLOG(L"install refused: %ls", check.failureReason.empty() ? check.languageMessage.c_str()
                                                             : check.failureReason.c_str());
  return false;
}

// ---- the install folder -----------------------------------------------------

void BXDownloaderMainFrame::applyInstallPath(const std::wstring& path) {
  UI_THREAD_CHECK();
  path_rules::PathChange change;
  change.shownPath = path_rules::applyInstallPath(model(), path);
  showPathChange(change);
}

void BXDownloaderMainFrame::changePathClac(bool skipAdvice, const std::wstring& chosenPath) {
  UI_THREAD_CHECK();
  showPathChange(path_rules::changePathClac(model(), skipAdvice, chosenPath));
}

void BXDownloaderMainFrame::onPathEditLeft() {
  UI_THREAD_CHECK();
  if (model().getState() != kStateIdle) return;
  changePathClac(true, withForwardSlashes(getControlText(L"pathedit")));
}

void BXDownloaderMainFrame::onChangePathClicked() {
  UI_THREAD_CHECK();
  if (std::optional<path_rules::ChoiceBox> warning = path_rules::onChangePathClicked(model())) {
    showChoiceBox(*warning);
    return;
  }
  browseInstallPath();
}

void BXDownloaderMainFrame::browseInstallPath() {
  UI_THREAD_CHECK();
  if (!folderChooser_) folderChooser_ = DuiLib::createFolderChooser();
  folderChooser_->open(getHost(), getLanguageText("Label_choice_path"), L"C:\\",
                       [this](const std::wstring& folder) { onFolderChosen(folder); });
}

void BXDownloaderMainFrame::onFolderChosen(const std::wstring& folder) {
  UI_THREAD_CHECK();
  // A chooser left open while the installation started changes nothing.
  if (model().getState() != kStateIdle) return;
  changePathClac(false, withForwardSlashes(folder));
}

void BXDownloaderMainFrame::showPathChange(const path_rules::PathChange& change) {
  if (change.shownPath) {
    setControlText(L"pathedit", *change.shownPath);
    updateInstallPage();
  }
  if (change.advice) showChoiceBox(*change.advice);
}

void BXDownloaderMainFrame::showChoiceBox(const path_rules::ChoiceBox& box) {
  auto follow = [this](const path_rules::FollowUp& followUp) {
    return [this, followUp] {
      if (followUp.action == path_rules::FollowUp::Action::Browse) {
        browseInstallPath();
        return;
      }
      showPathChange(path_rules::runFollowUp(model(), followUp));
    };
  };
  msg::showMessageBox(getHWND(), msg::kIconNotice, box.title, box.text,
                      {{box.declineButton, follow(box.onDecline), false}, {box.acceptButton, follow(box.onAccept), true}},
                      follow(box.onDecline));
}
