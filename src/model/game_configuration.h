// The companion game: the settings and picture addresses for the installed
// emulator that an operator configuration (fetched for the link's openid)
// gives, and the offer they belong to.
#pragma once

#include <string>
#include <vector>

#include "model/game_item.h"

struct GameConfiguration {
  std::wstring runApp;           // "runapp" setting; shortcut arguments
  std::wstring loadingImageH;    // landscape loading picture address
  std::wstring loadingImageV;    // portrait loading picture address
  std::wstring startupTitle;     // "title" setting
  std::wstring shortcutName;     // shortcut and icon name; the window's game name
  std::wstring shortcutIconUrl;  // shortcut icon address
  std::wstring windowIconUrl;    // icon shown in the window
  std::wstring installBg;        // the window's background picture address
  std::wstring wallpaperUrl;     // emulator wallpaper address
  bool adSupport = true;         // "adshow" setting
  bool cleanMode = false;        // "cleanmodel" setting
};

// Everything the installer knows of the companion game. The launch
// parameters start it on the UI thread; urlThread completes it from the
// operator configuration and hands it over whole (the model keeps it under a
// lock); the install thread and the UI thread read copies.
struct GameOffer {
  std::wstring packageName;      // launch parameters, then the configuration's "packageName"
  std::vector<GameItem> items;   // games to deliver, in insertion order
  GameConfiguration config;
};
