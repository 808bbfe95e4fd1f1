// Reading the skin's source files for the tests: paths, whole files, layouts
// with their includes, and the image attributes of layouts.
#pragma once

#include <iconv.h>
#include <pugixml.hpp>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace skin_tests {

inline std::string skinPath(const std::string& relative) {
  return std::string(VIREO_SOURCE_DIR) + "/skin/" + relative;
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline bool startsWithBom(const std::string& bytes) { return bytes.rfind("\xEF\xBB\xBF", 0) == 0; }

// The layouts the windows open, and the one they include.
inline const std::vector<std::string>& layoutFiles() {
  static const std::vector<std::string> files = {
      "mainframe.xml",          "mainframe_xp.xml",
      "scrollbar.xml",          "downloaderbox.xml",
      "downloaderErrorBox.xml", "common/xml_messagebox_noicon.xml",
      "xml_shadowframe.xml",    "xml_to32player.xml"};
  return files;
}

inline const std::vector<std::string>& bundleCodes() {
  static const std::vector<std::string> codes = {"ar", "cn", "de", "en", "es", "fa", "fr", "id",
                                                 "jp", "kr", "pt", "ru", "th", "tr", "tw", "vn"};
  return codes;
}

inline std::string bundleFile(const std::string& code) {
  return "language/downloader_" + code + ".xml";
}

struct LoadedXml {
  pugi::xml_document document;
  pugi::xml_parse_result result;
};

inline void loadXml(LoadedXml& xml, const std::string& relative) {
  xml.result = xml.document.load_file(skinPath(relative).c_str(),
                                      pugi::parse_default | pugi::parse_declaration);
}

// Calls `visit` for every element of a layout, in document order, following
// <Include source="..."/> into the included file's elements.
inline void forEachElement(const std::string& layout,
                           const std::function<void(const pugi::xml_node&)>& visit,
                           int depth = 0) {
  if (depth > 4) return;
  LoadedXml xml;
  loadXml(xml, layout);
  std::function<void(const pugi::xml_node&)> walk = [&](const pugi::xml_node& node) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      visit(child);
      if (std::string(child.name()) == "Include")
        forEachElement(child.attribute("source").value(), visit, depth + 1);
      walk(child);
    }
  };
  walk(xml.document);
}

inline bool isImageAttribute(const std::string& name) {
  static const std::set<std::string> names = {
      "bkimage",       "normalimage",   "hotimage",         "pushedimage", "disabledimage",
      "focusedimage",  "selectedimage", "selectedhotimage", "foreimage"};
  return names.count(name) > 0;
}

// The value of `key='...'` in an image attribute, or "" when it has none.
inline std::string imageKey(const std::string& value, const std::string& key) {
  const std::string opening = key + "='";
  const size_t start = value.find(opening);
  if (start == std::string::npos) return "";
  const size_t from = start + opening.size();
  const size_t end = value.find('\'', from);
  return end == std::string::npos ? "" : value.substr(from, end - from);
}

// The picture an image attribute names, with forward slashes.
inline std::string imageFile(const std::string& value) {
  std::string file = value.find('=') == std::string::npos ? value : imageKey(value, "file");
  for (char& c : file)
    if (c == '\\') c = '/';
  return file;
}

// The number of UTF-16 units of a UTF-8 text, or -1 when it is not valid UTF-8.
inline long utf16Units(const std::string& utf8) {
  iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return -1;
  std::string in = utf8;
  std::string out(in.size() * 4 + 4, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t left = in.size(), room = out.size();
  const size_t converted = iconv(converter, &from, &left, &to, &room);
  iconv_close(converter);
  if (converted == static_cast<size_t>(-1) || left != 0) return -1;
  return static_cast<long>((out.size() - room) / 2);
}

// "multi_language.tsv" as raw lines (split at CR LF) of raw cells (split at TAB).
inline std::vector<std::vector<std::string>> tableLines() {
  const std::string bytes = readBytes(skinPath("multi_language.tsv"));
  std::vector<std::vector<std::string>> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::vector<std::string> cells;
    const std::string line = bytes.substr(start, end - start);
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      cells.push_back(line.substr(from, tab - from));
    cells.push_back(line.substr(from));
    lines.push_back(cells);
    start = end + 2;
  }
  return lines;
}

}  // namespace skin_tests
