/*
 * Checks the installer's text resources on disk: the per-language string bundles, the
 * tab-separated multi-language table, and agreement between the two where they share identifiers.
 * Bundles are parsed with pugixml through the skin_files.h helpers and turned into id-to-text
 * maps. The table comes from tableLines as rows of cells, with the first two rows as headers.
 * Byte-level checks read the files raw, and a negative utf16Units result is treated as not UTF-8.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "skin_files.h"

namespace {

using namespace skin_tests;

// The exact order in which every bundle lists its String ids. The list is compared as a vector, so
// a reordering, a missing id or an extra one all fail.
const std::vector<std::string> kBundleIdentifiers = {
    "Title_wndTitle", "Label_installing_waiting", "Label_getversion_info", "Label_downloading",
    "Button_install_now", "Button_install_fast", "Button_start_player", "MsgBox_error",
    "MsgBox_accept_protocol", "MsgBox_error_path", "MsgBox_disk_notEnough", "Label_choice_path",
    "MSGBox_noice", "MsgBox_exit", "sure", "cancel", "browser", "Label_path_error",
    "Button_install_define", "Button_install_back", "protocol_accept", "protocol_accept_btn",
    "progress_downloading_label", "progress_downloading_label2", "progress_download_label",
    "progress_install_label", "progress_finish_label", "Label_installingapp_waiting", "homepage",
    "error", "download_error_content", "go_homePage", "installing_exit_tip", "Reject", "Accept",
    "Yes", "No", "accept_protocol", "titlename", "installSucess", "googleDriver_downloadingPage",
    "googleDriver_downloadLow", "googleDriver_downloadError", "install_error_tip",
    "download_error_tip", "reDownload", "facebook", "download_error_tip2", "downloadBybrowser",
    "download_slowtip", "download_close"};

// Maps each String id of one bundle to its text; a repeated id keeps the last entry's text.
// Callers look texts up with at(), which throws for a missing id and so fails the test.
std::map<std::string, std::string> bundleTexts(const std::string& code) {
  LoadedXml xml;
  loadXml(xml, bundleFile(code));
  std::map<std::string, std::string> texts;
  for (pugi::xml_node entry : xml.document.document_element().children("String"))
    texts[entry.attribute("id").value()] = entry.text().get();
  return texts;
}

TEST(SkinBundles, EachHoldsTheSameIdentifiersInOrderAsEscapedUtf8) {
  for (const std::string& code : bundleCodes()) {
    SCOPED_TRACE(bundleFile(code));
    const std::string bytes = readBytes(skinPath(bundleFile(code)));
    // Only the "kr" bundle begins with a byte-order mark, and it must; every other bundle must
    // not.
    EXPECT_EQ(startsWithBom(bytes), code == "kr");
    EXPECT_GE(utf16Units(bytes), 0) << "not UTF-8";

    LoadedXml xml;
    loadXml(xml, bundleFile(code));
    // The description and offset show where parsing stopped.
    ASSERT_TRUE(xml.result) << xml.result.description() << " at offset " << xml.result.offset;
    const pugi::xml_node declaration = xml.document.first_child();
    ASSERT_EQ(declaration.type(), pugi::node_declaration);
    EXPECT_STREQ(declaration.attribute("version").value(), "1.0");
    EXPECT_STREQ(declaration.attribute("encoding").value(), "UTF-8");
    const pugi::xml_node root = xml.document.document_element();
    EXPECT_STREQ(root.name(), "StringBundle");
    // ver must be exactly the string "100".
    EXPECT_STREQ(root.attribute("ver").value(), "100");

    std::vector<std::string> identifiers;
    // An ASSERT inside this loop ends the whole test at the first child that is not a String, so
    // later bundles go unchecked in that run.
    for (pugi::xml_node entry : root.children()) {
      ASSERT_STREQ(entry.name(), "String");
      identifiers.push_back(entry.attribute("id").value());
      // Markup is written with entities: the text is one run of characters,
      // never elements of its own (which the installer would not read).
      const pugi::xml_node text = entry.first_child();
      EXPECT_TRUE(text.type() == pugi::node_pcdata && !text.next_sibling())
          << entry.attribute("id").value() << " is not one plain text";
      // A String with an empty text fails even when its id is right.
      EXPECT_FALSE(std::string(entry.text().get()).empty()) << entry.attribute("id").value();
    }
    EXPECT_EQ(identifiers, kBundleIdentifiers);
  }
}

TEST(SkinBundles, ChineseAndEnglishTextsAreTheInstallersOwn) {
  struct Text {
    const char* id;
    const char* chinese;
    const char* english;
  };
  // Texts are compared after XML parsing. The markup in protocol_accept_btn is stored as entities
  // in the file, as the previous test requires, and reads back here as literal tags.
  const Text texts[] = {
      {"MsgBox_error", "错误", "Error"},
      {"MsgBox_accept_protocol", "必须接受协议才能安装！", "Please accept protocol"},
      {"MsgBox_error_path", "文件路径无效！请重新输入。", "Error file path"},
      {"Label_choice_path", "请选择安装路径", "Please select file path"},
      {"titlename", "拓岚模拟器", "Vireo"},
      {"cancel", "取消", "Cancel"},
      {"error", "错误", "Error"},
      {"download_close", "关闭", "Close"},
      {"protocol_accept_btn", "<u #666666>许可协议</u>", "<u #666666>License Agreement</u>"},
  };
  const auto chinese = bundleTexts("cn");
  const auto english = bundleTexts("en");
  for (const Text& text : texts) {
    EXPECT_EQ(chinese.at(text.id), text.chinese) << text.id;
    EXPECT_EQ(english.at(text.id), text.english) << text.id;
  }
}

// Column headers after "Code" and "language_code": 19 codes, which with those two make the 21
// cells required on each line. en_US is column 2 and zh_CN column 4.
const std::vector<std::string> kLanguageCodes = {
    "en_US", "zh_TW", "zh_CN", "ko_KR", "vi_VN", "th_TH", "in_ID", "ja_JP", "ru_RU", "pt_PT",
    "es_ES", "ar_IL", "tr_TR", "fr_FR", "de_DE", "it_IT", "fa_IR", "ms_MY", "uk_UA"};

TEST(SkinTable, IsCrLfTabSeparatedUtf8WithTheHeaderLines) {
  const std::string bytes = readBytes(skinPath("multi_language.tsv"));
  EXPECT_FALSE(startsWithBom(bytes));
  ASSERT_GE(utf16Units(bytes), 0) << "not UTF-8";
  // The file must end in CR LF. The loop then finds any lone LF or lone CR, e.g. a line ending in
  // "\n" with no "\r" before it.
  ASSERT_TRUE(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0)
      << "the last line has no CR LF";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
    }
    if (bytes[i] == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
    }
  }

  const auto lines = tableLines();
  ASSERT_GE(lines.size(), 3u);
  // Every line must have 21 cells, and each cell must fit the reader's limit. The two header lines
  // may have empty cells. From the third line on, only the first cell may be empty; the address
  // comparison skips exactly that cell.
  for (size_t line = 0; line < lines.size(); ++line) {
    ASSERT_EQ(lines[line].size(), 21u) << "line " << line + 1;
    for (const std::string& cell : lines[line]) {
      // A cell the reader's 512-unit buffer cannot hold with its terminator
      // becomes an empty text.
      EXPECT_LT(utf16Units(cell), 512) << "line " << line + 1;
      if (line > 1 && &cell != &lines[line][0]) {
        EXPECT_FALSE(cell.empty()) << "empty text on line " << line + 1;
      }
    }
  }
  EXPECT_EQ(lines[0][0], "Code");
  EXPECT_EQ(lines[0][1], "language_code");
  EXPECT_EQ(std::vector<std::string>(lines[0].begin() + 2, lines[0].end()), kLanguageCodes);
  EXPECT_EQ(lines[1][0], "Language");
  EXPECT_EQ(lines[1][1], "language_name");
  EXPECT_EQ(lines[1][2], "English");
  EXPECT_EQ(lines[1][4], "简体中文");
}

TEST(SkinTable, HoldsEveryTextTheInstallerLooksUpWithItsChineseAndEnglish) {
  struct Text {
    const char* id;
    const char* chinese;
    const char* english;
  };
  const Text texts[] = {
      {"minimize_tip", "最小化", "Minimize"},
      {"close_tip", "关闭", "Close"},
      {"install_confirm_protocol_header", "已阅读并同意", "I have read and agree to"},
      {"install_user_defined_installation", "自定义选项", "Customize"},
      {"install_browse", "浏览", "Browse..."},
      {"install_error_path_notice", "请选择正确的安装路径",
       "Please select the correct installation path"},
      {"install_onekey_install", "一键安装", "Install"},
      {"wait_check_install_environ", "正在准备安装环境 ...",
       "Preparing the installation environment..."},
      {"install_run_player", "立即体验", "Try now"},
      {"prompt", "提示", "Prompt"},
      {"download_close", "关闭", "Close"},
      {"confirm", "确定", "Confirm"},
      {"cancel", "取消", "Cancel"},
      {"error", "错误", "Error"},
      {"view_help", "查看帮助", "View help"},
      {"install_mainframe_running_notice", "检测到模拟器正在运行，继续安装将会退出",
       "The main program is running! Do you want to close the main program?"},
      {"exist_wait", "正在退出模拟器 ...", "Exiting Vireo, please wait..."},
  };
  // Rows from the third line on are keyed by their column-1 identifier. emplace returns false for
  // an identifier already seen, so a duplicate fails and is named.
  const auto lines = tableLines();
  std::map<std::string, std::vector<std::string>> rows;
  for (size_t line = 2; line < lines.size(); ++line) {
    EXPECT_TRUE(rows.emplace(lines[line].at(1), lines[line]).second)
        << "identifier " << lines[line].at(1) << " twice";
  }
  const size_t english = 2, chinese = 4;  // columns of en_US and zh_CN
  for (const Text& text : texts) {
    // This is an ASSERT so that rows[text.id] below never inserts an empty row and then indexes
    // past its end.
    ASSERT_TRUE(rows.count(text.id)) << text.id;
    EXPECT_EQ(rows[text.id].at(chinese), text.chinese) << text.id;
    EXPECT_EQ(rows[text.id].at(english), text.english) << text.id;
  }
  // Every language column, 2 through 20, must hold the same help address.
  ASSERT_TRUE(rows.count("link_install_error_help"));
  for (size_t column = 2; column < 21; ++column)
    EXPECT_EQ(rows["link_install_error_help"].at(column),
              "http://www.vireo.example/help/install-error.html");
}

// The installer reads these two identifiers from the table before the main
// window loads the bundle, and from the bundle after: the text must not change.
TEST(SkinTexts, TableAndChineseBundleAgreeOnSharedIdentifiers) {
  // Header rows and lines shorter than five cells are skipped. For any other identifier that the
  // cn bundle also has, the zh_CN cell must match the bundle's text exactly. The final check keeps
  // the test from passing because cancel or error is missing from the bundle.
  const auto bundle = bundleTexts("cn");
  for (const auto& cells : tableLines()) {
    if (cells.size() < 5 || cells[1] == "language_code" || cells[1] == "language_name") continue;
    const auto found = bundle.find(cells[1]);
    if (found != bundle.end()) {
      EXPECT_EQ(found->second, cells[4]) << cells[1];
    }
  }
  EXPECT_TRUE(bundle.count("cancel") && bundle.count("error"));
}

}  // namespace
