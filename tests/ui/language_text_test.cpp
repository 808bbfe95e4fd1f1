// getLanguageText: texts by identifier from the toolkit's text table; a
// missing identifier shows as itself.
#include "ui/language_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tasks/ui_dispatcher.h"
#include "ui/toolkit/resources.h"

namespace {

class LanguageTextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UiDispatcher::create(); }
  void SetUp() override { DuiLib::TextTable::instance().clear(); }
  void TearDown() override { DuiLib::TextTable::instance().clear(); }
};

TEST_F(LanguageTextTest, KnownIdentifierGivesItsText) {
  DuiLib::TextTable::instance().set(L"cancel", L"取消");
  // The identifier is passed as a narrow string and looked up in wide form.
  EXPECT_EQ(getLanguageText("cancel"), L"取消");
}

TEST_F(LanguageTextTest, UnknownIdentifierIsStoredAsItself) {
  // An unknown identifier is added to the table with itself as its text, and the returned
  // reference points into the table's entry.
  const std::wstring& first = getLanguageText("no_such_text");
  EXPECT_EQ(first, L"no_such_text");
  const std::wstring* stored = DuiLib::TextTable::instance().find(L"no_such_text");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(&first, stored);
  // A second call finds the stored entry and returns the same address.
  EXPECT_EQ(&getLanguageText("no_such_text"), &first);
  // A later bundle text replaces it, and the reference shows the new text.
  DuiLib::TextTable::instance().set(L"no_such_text", L"now known");
  // set replaces the text in the existing entry, so the earlier reference now reads the new text.
  EXPECT_EQ(first, L"now known");
}

// Only the first 127 of the 200 characters are used for the lookup. An id of exactly 127
// characters is kept whole, and a UTF-8 id comes back as the same characters in wide form.
TEST_F(LanguageTextTest, AtMost127CharactersOfTheIdentifierAreUsed) {
  std::string longId(200, 'x');
  std::wstring cut(127, L'x');
  DuiLib::TextTable::instance().set(cut, L"found by its first 127 characters");
  EXPECT_EQ(getLanguageText(longId), L"found by its first 127 characters");
  EXPECT_EQ(getLanguageText(std::string(127, 'y')), std::wstring(127, L'y'));
  EXPECT_EQ(getLanguageText("中文标识"), L"中文标识");
}

TEST_F(LanguageTextTest, OffTheUiThreadTheTableIsNotTouched) {
  std::wstring seen;
  // On another thread the identifier is returned as its own text, but no entry is added to the
  // table.
  std::thread([&] { seen = getLanguageText("worker_text"); }).join();
  EXPECT_EQ(seen, L"worker_text");
  EXPECT_EQ(DuiLib::TextTable::instance().find(L"worker_text"), nullptr);
}

}  // namespace
