// The multi-language table: its reading rules, and which table is used (one
// next to the executable, else the package's).
#include "ui/multi_language_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "package_fixture.h"
#include "support/sandbox.h"
#include "ui/skin_package.h"
#include "ui/toolkit/resources.h"
#include "support/log_capture.h"
#include "utility/scoped_sandbox.h"

namespace fs = std::filesystem;

namespace {

using Texts = std::map<std::wstring, std::wstring>;

// The first cell of each line is a category and the second an identifier, and languages start at
// the third cell. With this header en_US is column 2, zh_TW column 3 and zh_CN column 4.
const std::string kHeader =
    "Code\tlanguage_code\ten_US\tzh_TW\tzh_CN\r\n"
    "Language\tlanguage_name\tEnglish\t繁體中文\t简体中文\r\n";

// stored holds read's return value: the number of entries stored, or -1 when the header is
// refused. texts keeps the last text given for each id.
struct Read {
  int stored;
  Texts texts;
};

Read readTable(const std::string& table, const std::wstring& code = L"zh_CN") {
  Read out{0, {}};
  out.stored = multi_language::read(table, code, [&](const std::wstring& id, const std::wstring& text) {
    out.texts[id] = text;
  });
  return out;
}

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::wstring repeat(const std::wstring& piece, size_t times) {
  std::wstring out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(MultiLanguageTableTest, ReadingRules) {
  // A line whose cells stop before the chosen column is skipped, while a replaced id still counts
  // toward stored. A code with no column falls back to column 2. A text over 512 characters is
  // stored empty, and 512 four-byte characters still fit. A 10 MB line is stored empty and the
  // line after it is still read.
  const struct {
    const char* what;
    std::string table;
    std::wstring code;
    int stored;
    Texts texts;
  } cases[] = {
      {"the column of the code; later lines replace earlier ones; short lines skipped",
       kHeader + "Button\tcancel\tCancel\t取消\t取消\r\nLabel\tshort\tOnly English\r\n"
                 "Message\terror\tError\t錯誤\t错误\r\nButton\tcancel\tCancel\t取消\t取消!\r\n",
       L"zh_CN", 3, {{L"cancel", L"取消!"}, {L"error", L"错误"}}},
      {"no column of the code: the first language column", kHeader + "Button\tcancel\tCancel\t取消\t取消\r\n",
       L"fr_FR", 1, {{L"cancel", L"Cancel"}}},
      {"an empty category keeps the identifier in its column",
       kHeader + "\tminimize_tip\tMinimize\t最小化\t最小化\r\n", L"zh_CN", 1, {{L"minimize_tip", L"最小化"}}},
      {"empty cells are empty texts; an empty identifier is no entry",
       kHeader + "Label\tblank\tB\t\t\r\nLabel\t\tx\ty\tz\r\n", L"zh_CN", 1, {{L"blank", L""}}},
      {"blank lines and lone CR or LF line ends",
       "\r\n\r\nCode\tlanguage_code\tzh_CN\n\n\nLanguage\tlanguage_name\t简体中文\rTool Tip\tclose_tip\t关闭\n",
       L"zh_CN", 1, {{L"close_tip", L"关闭"}}},
      {"invalid UTF-8 reads as replacement characters", kHeader + "Label\tbad\ta\tb\tc\xff\r\n", L"zh_CN", 1,
       {{L"bad", L"c\uFFFD"}}},
      {"512 characters fit, 513 do not",
       kHeader + "Label\tfits\tx\tx\t" + repeat("文", 512) + "\r\nLabel\tlong\tx\tx\t" + repeat("a", 513) +
           "\r\nLabel\twide\tx\tx\t" + repeat("\xF0\x9F\x98\x80", 512) + "\r\n",
       L"zh_CN", 3, {{L"fits", repeat(L"文", 512)}, {L"long", L""}, {L"wide", repeat(L"\U0001F600", 512)}}},
      {"a line of 10 MB", kHeader + "Label\thuge\tx\tx\t" + std::string(10 << 20, 'h') + "\r\nLabel\tafter\ta\tb\tc\r\n",
       L"zh_CN", 2, {{L"huge", L""}, {L"after", L"c"}}},
  };
  for (const auto& c : cases) {
    Read read = readTable(c.table, c.code);
    EXPECT_EQ(read.stored, c.stored) << c.what;
    EXPECT_EQ(read.texts, c.texts) << c.what;
  }
}

// Each case must give -1 and no callback: an empty table, a Code line of one cell, a Language line
// of one cell, "language" where "language_name" is needed, a table with no Language line, and one
// line of 12 << 20 tabs.
TEST(MultiLanguageTableTest, WrongHeaderCellsLoadNothing) {
  const std::string line = "Button\tcancel\tCancel\t取消\t取消\r\n";
  for (const std::string& table : {
           std::string(),
           std::string("Code\r\nLanguage\tlanguage_name\tx\r\n") + line,
           std::string("Code\tlanguage_code\tzh_CN\r\nLanguage\r\n") + line,
           std::string("Code\tlanguage_code\tzh_CN\r\nLanguage\tlanguage\tx\r\n") + line,
           std::string("Code\tlanguage_code\tzh_CN\r\n"),
           std::string(12 << 20, '\t'),  // 12 M cells on one line
       }) {
    Read read = readTable(table);
    EXPECT_EQ(read.stored, -1) << table.substr(0, 60);
    EXPECT_TRUE(read.texts.empty());
  }
}

// A header line of millions of cells is read in one pass.
TEST(MultiLanguageTableTest, HugeHeaderLine) {
  // The 5,000,000 filler cells put zh_CN at column 5,000,002. The header is accepted, but the data
  // line has only three cells, so the result is 0 and not -1.
  std::string table = "Code\tlanguage_code" + repeat("\tx", 5'000'000) + "\tzh_CN\r\n" +
                      "Language\tlanguage_name\r\nLabel\tid\tv\r\n";
  Read read = readTable(table);
  EXPECT_EQ(read.stored, 0);  // the one line is too short for the last column
}

class TableSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DuiLib::TextTable::instance().clear();
    // load reads the column of this code, which is column 4 with kHeader.
    DuiLib::setLanguageCode(L"zh_CN");
  }
  void TearDown() override { DuiLib::TextTable::instance().clear(); }

  void writeLooseTable(const std::string& bytes) {
    // Through the sandbox this is C:\app\multi_language.tsv, the file that load looks for next to
    // the executable folder given to it.
    fs::path path = fs::path(box_.driveRoot('C')) / "app" / "multi_language.tsv";
    fs::create_directories(path.parent_path());
    vireo::testing::writeHostFile(path.string(), bytes);
  }

  static std::string table(const std::string& cancel) {
    return kHeader + "Button\tcancel\tCancel\t取消\t" + cancel + "\r\n";
  }

  std::wstring cancelText() const {
    const std::wstring* text = DuiLib::TextTable::instance().find(L"cancel");
    return text ? *text : L"(none)";
  }

  SkinPackage packageWith(const std::string& tableBytes) {
    SkinPackage package;
    EXPECT_TRUE(package.open(ui_tests::makePackage({{"multi_language.tsv", tableBytes}})));
    return package;
  }

  utility_tests::ScopedSandbox box_;
};

TEST_F(TableSourceTest, LooseTableReplacesThePackagedOne) {
  SkinPackage package = packageWith(table("packaged"));
  writeLooseTable(table("loose"));
  EXPECT_TRUE(multi_language::load(L"C:\\app\\", &package));
  EXPECT_EQ(cancelText(), L"loose");
}

TEST_F(TableSourceTest, EmptyOrOversizedLooseTablesAreIgnored) {
  SkinPackage package = packageWith(table("packaged"));
  // Padding brings the table to exactly 4,194,304 bytes (4 MiB). An empty loose file or one a byte
  // larger falls back to the packaged table, so load still reports true in each case.
  std::string exactly4MiB = table("loose at 4 MiB") + "Label\tpad\t";
  exactly4MiB += std::string(4194304 - exactly4MiB.size(), 'p');
  ASSERT_EQ(exactly4MiB.size(), 4194304u);
  const struct {
    const char* what;
    std::string loose;
    const wchar_t* cancel;
  } cases[] = {
      {"0 bytes", "", L"packaged"},
      {"4 MiB and one byte", exactly4MiB + "p", L"packaged"},
      {"exactly 4 MiB", exactly4MiB, L"loose at 4 MiB"},
  };
  for (const auto& c : cases) {
    DuiLib::TextTable::instance().clear();
    writeLooseTable(c.loose);
    EXPECT_TRUE(multi_language::load(L"C:\\app\\", &package)) << c.what;
    EXPECT_EQ(cancelText(), c.cancel) << c.what;
  }
}

TEST_F(TableSourceTest, PackagedTableOfTenBytesOrLessIsNotUsed) {
  vireo::testing::LogCapture log;
  // "Code\tx" is 6 bytes and the two CRLF ends add 4, giving 10. A packaged table of that size
  // counts as absent, just like no package.
  SkinPackage tiny = packageWith("Code\tx\r\n\r\n");  // 10 bytes
  EXPECT_FALSE(multi_language::load(L"C:\\app\\", &tiny));
  EXPECT_FALSE(multi_language::load(L"C:\\app\\", nullptr));
  EXPECT_EQ(cancelText(), L"(none)");
  EXPECT_TRUE(log.has("multi_language::load", L"no multi language table"));
}

TEST_F(TableSourceTest, WrongHeaderIsLoggedAndLoadsNothing) {
  vireo::testing::LogCapture log;
  writeLooseTable("Code\tlanguage_code\r\nLanguage\tname\r\nButton\tcancel\tx\r\n");
  EXPECT_FALSE(multi_language::load(L"C:\\app\\", nullptr));
  EXPECT_EQ(cancelText(), L"(none)");
  // With no package to fall back on, the loose table's refused header makes load fail, and the log
  // names the file's path.
  EXPECT_TRUE(log.has("multi_language::load",
                      L"multi language table from C:\\app\\multi_language.tsv has wrong header cells; nothing loaded"));
}

}  // namespace
