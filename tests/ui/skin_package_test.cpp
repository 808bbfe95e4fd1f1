// The skin package read from memory: names with either separator, and
// packages that are missing, empty, not archives or damaged.
#include "ui/skin_package.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "package_fixture.h"
#include "support/log_capture.h"

namespace {

using ui_tests::makePackage;

// Shared contents: a nested folder, binary bytes and longer runs, so the packages hold compressed
// data of more than one kind.
const ui_tests::PackageFiles kFiles = {
    {"mainframe.xml", "<Window size=\"640,400\"/>"},
    {"common9/btn_sure_normal.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(3000, '\x42')},
    {"language/downloader_cn.xml", "<StringBundle/>"},
    {"common/msg_ok48.png", std::string(5000, '\x07')},
};

// Lookups accept either separator but match case exactly. A folder name such as "common9" is not
// an entry of its own.
TEST(SkinPackageTest, FindsFilesByEitherSeparator) {
  SkinPackage package;
  ASSERT_TRUE(package.open(makePackage(kFiles)));
  EXPECT_EQ(package.fileCount(), kFiles.size());
  for (const wchar_t* name : {L"common9\\btn_sure_normal.png", L"common9/btn_sure_normal.png"}) {
    const std::string* bytes = package.find(name);
    ASSERT_NE(bytes, nullptr) << name;
    EXPECT_EQ(*bytes, kFiles[1].second);
  }
  EXPECT_EQ(*package.find(L"mainframe.xml"), kFiles[0].second);
  EXPECT_EQ(package.find(L"missing.xml"), nullptr);
  EXPECT_EQ(package.find(L"MAINFRAME.XML"), nullptr);
  EXPECT_EQ(package.find(L"common9"), nullptr);  // a folder is no file
}

// libarchive gives no name for a non-ASCII entry under the "C" locale unless
// the reader switches to UTF-8 itself.
TEST(SkinPackageTest, NonAsciiNamesUnderTheCLocale) {
  // The current locale is copied into a std::string before it changes, because the pointer
  // setlocale returns may be overwritten by the next call. It is restored before any ASSERT, so a
  // failure cannot leave "C" set for later tests.
  std::string package = makePackage({{"语言/文本.xml", "x"}});
  std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  SkinPackage skin;
  bool opened = skin.open(package);
  std::setlocale(LC_CTYPE, previous.c_str());
  ASSERT_TRUE(opened);
  const std::string* bytes = skin.find(L"语言\\文本.xml");
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(*bytes, "x");
}

TEST(SkinPackageTest, BadPackagesAreRefusedAndLogged) {
  std::string good = makePackage(kFiles);
  std::string damaged = good;
  // Flips bits from byte 40 up to half the archive. The first 40 bytes stay as they were, so this
  // case differs from "not an archive" only after the opening bytes.
  for (size_t at = 40; at < damaged.size() / 2; ++at) damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not an archive", std::string(4096, 'x')},
      {"cut in half", good.substr(0, good.size() / 2)},
      {"only the signature", good.substr(0, 32)},
      {"damaged data", damaged},
  };
  for (const auto& c : cases) {
    vireo::testing::LogCapture log;
    SkinPackage package;
    EXPECT_FALSE(package.open(c.bytes)) << c.what;
    EXPECT_FALSE(log.messages("SkinPackage::open").empty()) << c.what;
    EXPECT_EQ(package.find(L"mainframe.xml") == nullptr || package.fileCount() < kFiles.size(), true)
        << c.what;
  }
}

}  // namespace
