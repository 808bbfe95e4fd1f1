// The model's seven notification slots for tests: all set (the model takes
// only a full set), each doing nothing until a test gives it something to do.
//
//   auto slots = vireo::testing::quietNotifications();
//   slots.onInstallFinished = [&](bool started) { finished.push_back(started); };
//   ASSERT_TRUE(model.setNotifications(slots));
//
// For test programs that link the model.
#pragma once

#include <string>

#include "model/bx_downloader_model.h"

namespace vireo::testing {

inline BXDownloaderModel::Notifications quietNotifications() {
  BXDownloaderModel::Notifications slots;
  slots.onDownloadProgress = [](int, int, int) {};
  slots.onDownloadSucceeded = [] {};
  slots.onDownloadFailed = [] {};
  slots.onInstallFinished = [](bool) {};
  slots.onAppInfo = [](const std::wstring&, const std::wstring&, const std::wstring&) {};
  slots.onEnvironmentResult = [](bool) {};
  slots.onNetworkUnavailable = [] {};
  return slots;
}

}  // namespace vireo::testing
