// The skin package as the build makes it: packed reproducibly, embedded in
// the program as resource "ZIPRES" 129, and agreeing with itself on the
// texts that both the multi-language table and the "cn" bundle carry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "model/bx_downloader_model.h"
#include "platform/resources.h"
#include "support/sandbox.h"
#include "ui/multi_language_table.h"
#include "ui/skin_package.h"
#include "utility/ustring.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty string, not an
// error, so a package the build never wrote still reaches the ASSERT_FALSE on emptiness below.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Creates any missing parent folders first, so nested names such as "common9/btn_sure_normal.png"
// can go into an empty sandbox. Binary mode keeps the bytes exactly as given.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The embedded resource must equal the file the build wrote, byte for byte. The neighbouring id
// and the names one character shorter or longer must all find nothing, so the lookup matches type
// and id exactly, not by prefix or range.
TEST(RealPackageTest, TheProgramCarriesTheBuiltPackage) {
  std::string built = readFile(VIREO_SKIN_PACKAGE_FILE);
  EXPECT_EQ(platform::findResource(L"ZIPRES", 129), built);
  EXPECT_TRUE(platform::findResource(L"ZIPRES", 130).empty());
  EXPECT_TRUE(platform::findResource(L"ZIPRE", 129).empty());
  EXPECT_TRUE(platform::findResource(L"ZIPRESX", 129).empty());
  ASSERT_FALSE(built.empty());
  // The packed names use backslashes. The build leaves the folder's CMakeLists.txt and README.md
  // out but keeps layouts and drawn pictures.
  SkinPackage package;
  EXPECT_TRUE(package.open(built));
  EXPECT_GT(package.fileCount(), 0u);
  EXPECT_EQ(package.find(L"CMakeLists.txt"), nullptr);
  EXPECT_EQ(package.find(L"README.md"), nullptr);
  EXPECT_NE(package.find(L"common9\\btn_sure_normal.png"), nullptr);  // a drawn picture
  EXPECT_NE(package.find(L"mainframe.xml"), nullptr);
}

TEST(RealPackageTest, CancelAndErrorAgreeBetweenTheZhCnColumnAndTheCnBundle) {
  SkinPackage package;
  ASSERT_TRUE(package.open(platform::findResource(L"ZIPRES", 129)));
  const std::string* table = package.find(L"multi_language.tsv");
  const std::string* bundle = package.find(L"language\\downloader_cn.xml");
  ASSERT_NE(table, nullptr);
  ASSERT_NE(bundle, nullptr);

  // Each map keeps the last text stored for an id, so a duplicate id in either source overwrites
  // the earlier one instead of failing.
  std::map<std::wstring, std::wstring> fromTable, fromBundle;
  ASSERT_GT(multi_language::read(*table, L"zh_CN",
                                 [&](const std::wstring& id, const std::wstring& text) { fromTable[id] = text; }),
            0);
  // storeLanguageText is a hook on the shared model instance. It is set only around loadLanguage
  // and cleared before the ASSERT, so an early return cannot leave it writing into this test's
  // local map after the map is gone.
  BXDownloaderModel& model = *BXDownloaderModel::getInstance();
  model.storeLanguageText = [&](const std::wstring& id, const std::wstring& text) { fromBundle[id] = text; };
  // The bundle is cut at its first zero byte before UTF-8 is widened, so trailing zero bytes never
  // reach the parser. If there is no zero byte, find returns npos and substr keeps the whole text.
  bool loaded = model.loadLanguage(utility::ustring::utf8ToWide(bundle->substr(0, bundle->find('\0'))));
  model.storeLanguageText = nullptr;
  ASSERT_TRUE(loaded);
  for (const wchar_t* id : {L"cancel", L"error"}) {
    ASSERT_TRUE(fromTable.count(id)) << id;
    ASSERT_TRUE(fromBundle.count(id)) << id;
    EXPECT_EQ(fromTable[id], fromBundle[id]) << id;
  }
  // Fixed expected values: if both sources carried the same wrong text, the agreement check alone
  // would still pass.
  EXPECT_EQ(fromTable[L"cancel"], L"取消");
  EXPECT_EQ(fromTable[L"error"], L"错误");
}

// Packs a skin folder with the build's own script.
int pack(const fs::path& skin, const fs::path& pictures, const fs::path& staging, const fs::path& output,
         const char* umask = "022") {
  // The umask is set inside the same shell, so it applies to the files the script creates. Each
  // path is wrapped in single quotes and must not itself contain one. The script's output is
  // discarded, and the raw std::system status is returned, 0 meaning success.
  std::string command = std::string("umask ") + umask + " && '" + VIREO_CMAKE + "' -DSKIN_SOURCE='" +
                        skin.string() + "' -DPICTURES='" + pictures.string() + "' -DSTAGING='" +
                        staging.string() + "' -DOUTPUT='" + output.string() + "' -DSEVEN_ZIP='" +
                        VIREO_SEVEN_ZIP + "' -P '" + VIREO_PACK_SCRIPT + "' >/dev/null";
  return std::system(command.c_str());
}

TEST(RealPackageTest, PackingIsReproducibleAndStartsAfresh) {
  vireo::testing::Sandbox box;
  fs::path root(box.folder());
  const std::map<std::string, std::string> files = {
      {"mainframe.xml", "<Window size=\"640,400\"/>"},
      {"common9/btn_sure_normal.png", std::string(2000, '\x11')},
      {"language/downloader_cn.xml", "<StringBundle ver=\"100\"/>"},
      {"multi_language.tsv", "Code\tlanguage_code\tzh_CN\r\n"},
  };
  // The same files written in opposite orders, at different times and modes.
  for (auto it = files.begin(); it != files.end(); ++it) writeFile(root / "a/skin" / it->first, it->second);
  // Side b gets the same files written in reverse order, one file dated 1000 hours back, and
  // another with owner-only permissions. It is packed under umask 077 against 022 for side a.
  // Byte-equal archives show that order, times and modes do not reach the package.
  for (auto it = files.rbegin(); it != files.rend(); ++it) writeFile(root / "b/skin" / it->first, it->second);
  fs::last_write_time(root / "b/skin/mainframe.xml", fs::file_time_type::clock::now() - std::chrono::hours(1000));
  fs::permissions(root / "b/skin/multi_language.tsv", fs::perms::owner_read | fs::perms::owner_write);
  // Both sides get the two files the packer must leave out, plus a pictures folder. That folder is
  // merged into the package root, so "loading/1.png" is later found as "loading\1.png".
  for (const char* side : {"a", "b"}) {
    writeFile(root / side / "skin/CMakeLists.txt", "# not packed");
    writeFile(root / side / "skin/README.md", "not packed");
    writeFile(root / side / "pictures/loading/1.png", std::string(3000, '\x22'));
  }
  ASSERT_EQ(pack(root / "a/skin", root / "a/pictures", root / "a/staging", root / "a.7z", "022"), 0);
  ASSERT_EQ(pack(root / "b/skin", root / "b/pictures", root / "b/staging", root / "b.7z", "077"), 0);
  std::string a = readFile(root / "a.7z");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, readFile(root / "b.7z"));

  SkinPackage package;
  ASSERT_TRUE(package.open(a));
  // Four skin files plus the one picture from the pictures folder: 4 + 1 = 5 entries, with
  // CMakeLists.txt and README.md not counted.
  EXPECT_EQ(package.fileCount(), files.size() + 1);
  EXPECT_NE(package.find(L"loading\\1.png"), nullptr);
  EXPECT_EQ(package.find(L"CMakeLists.txt"), nullptr);
  EXPECT_EQ(package.find(L"README.md"), nullptr);
  EXPECT_NE(package.find(L"common9\\btn_sure_normal.png"), nullptr);  // a drawn picture
  EXPECT_NE(package.find(L"mainframe.xml"), nullptr);
  EXPECT_EQ(package.find(L"README.md"), nullptr);

  // A file taken out of the skin is gone from the next package.
  fs::remove(root / "a/skin/mainframe.xml");
  // Repacks into the same staging folder and output. A stale copy left in staging would bring
  // mainframe.xml back; instead the count drops to 3 + 1 = 4, which equals files.size().
  ASSERT_EQ(pack(root / "a/skin", root / "a/pictures", root / "a/staging", root / "a.7z"), 0);
  ASSERT_TRUE(package.open(readFile(root / "a.7z")));
  EXPECT_EQ(package.find(L"mainframe.xml"), nullptr);
  EXPECT_EQ(package.fileCount(), files.size());
}

}  // namespace
