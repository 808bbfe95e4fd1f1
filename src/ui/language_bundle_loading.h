// Loading the language bundle into the text table, a step of the main
// window's initialisation: the bundle named by the product configuration
// ("language\downloader_cn.xml"), read through the toolkit (a loose file
// first, then the package), parsed by BXDownloaderModel::loadLanguage. At
// most three attempts; when all fail the window carries on and bundle
// identifiers show as themselves.
#pragma once

class BXDownloaderModel;

// True when an attempt loaded the bundle. UI thread only (false elsewhere).
bool loadLanguageBundle(BXDownloaderModel& model);
