// BXDownloaderModel::loadLanguage: the texts of a language bundle, a
// "StringBundle" root whose "String" children carry an "id" attribute and
// the text as content.
#include "model/bx_downloader_model.h"

#include "platform/last_error.h"
#include "utility/log.h"
#include "utility/xml_document.h"

bool BXDownloaderModel::loadLanguage(const std::wstring& text) {
  int length = static_cast<int>(text.size());
  VLOG(L"load language length %d", length);
  utility::XmlDocument document;
  if (!document.parse(text)) {
    VLOG(L"language load from string error. length:%d, error:%d", length,
         static_cast<int>(platform::getLastError()));
    VLOG(L"xml error: %ls", document.lastError().c_str());
    return false;
  }
  const utility::XmlNode* root = document.getRoot();
  if (!root) {
    VLOG(L"load language error. root is null");
    return false;
  }
  // The root's own name and "ver" are not checked; only exact "String"
  // children with both parts count.
  for (int i = 0; i < root->getChildCount(); ++i) {
    const utility::XmlNode* child = root->getChild(i);
    if (child->getName() != L"String") continue;
    std::wstring id = child->getAttribute(L"id");
    const std::wstring& value = child->getText();
    if (id.empty() || value.empty()) continue;
    if (storeLanguageText) storeLanguageText(id, value);
  }
  return true;
}
