/*
 * Exercises the INI writers of utility::ini on a sandboxed C: drive, where C:\game\data.ini maps
 * to a host file that the tests read back byte for byte. Each test seeds the file with givenFile,
 * calls writePrivateProfileStringW or its single-byte twin, and compares the whole result, so
 * placement, spelling, line endings and encoding are all pinned down. The cases cover hand-made
 * and damaged files, repeated writes, a missing file or folder, ANSI and UTF-16 files, and values
 * and names that could break the format. They also cover concurrent writers. The fixture installs
 * the sandbox before each test and resets the machine profile and drive table after it.
 */
#include "utility/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/drives.h"
#include "platform/last_error.h"
#include "platform/machine_profile.h"
#include "support/sandbox.h"

namespace {

using utility::ini::writePrivateProfileStringA;
using utility::ini::writePrivateProfileStringW;
using vireo::testing::hostFileExists;
using vireo::testing::readHostFile;
using vireo::testing::writeHostFile;

// "中文" in GBK and in UTF-8.
const std::string kChineseGbk = "\xD6\xD0\xCE\xC4";
// The same two characters as UTF-8; the single-byte writer must store them untouched, which shows
// that it does no conversion of its own.
const std::string kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";

class IniFileTest : public ::testing::Test {
 protected:
  // Installing the sandbox makes the C: paths below resolve into its host folder; TearDown puts
  // back an empty profile and drive table so no later test inherits them.
  void SetUp() override { sandbox_.installInProcess(); }
  void TearDown() override {
    platform::installMachineProfile(platform::MachineProfile{});
    platform::resetDriveTable();
  }

  std::string hostPath() const { return sandbox_.driveRoot('C') + "/game/data.ini"; }
  // The Windows path handed to the writers; hostPath is where the same file lies on the host.
  const std::wstring path = L"C:\\game\\data.ini";

  void givenFile(const std::string& bytes) const { writeHostFile(hostPath(), bytes); }
  std::string fileBytes() const { return readHostFile(hostPath()); }

  vireo::testing::Sandbox sandbox_;
};

// Hand-made files and what one write of setting/adshow = 0 makes of them.
TEST_F(IniFileTest, WideWriteIntoHandMadeFiles) {
  struct Case {
    const char* what;
    std::string before, after;
  };
  // Section and key match ignoring case and surrounding spaces. A replaced line keeps the text up
  // to the key's end and its spacing before '=', but drops the spaces around the old value, so "
  // adshow = 1 " becomes "  adshow =0". A new key goes right after the section's last non-blank
  // line, and a missing section is appended at the end. New lines copy the file's CRLF or LF
  // style, and use CRLF when the file is empty.
  const Case cases[] = {
      {"existing key, other case, in place",
       "[Setting]\r\nAdShow=1\r\nother=x\r\n", "[Setting]\r\nAdShow=0\r\nother=x\r\n"},
      {"spaces around the key are matched, the key's spelling kept",
       "[setting]\r\n  adshow = 1 \r\n", "[setting]\r\n  adshow =0\r\n"},
      {"a file without the section gets it at the end",
       "[other]\r\na=1\r\n", "[other]\r\na=1\r\n[setting]\r\nadshow=0\r\n"},
      {"an unterminated last line is ended first",
       "[other]\r\na=1", "[other]\r\na=1\r\n[setting]\r\nadshow=0\r\n"},
      {"a new key follows the section's last line, blank lines stay",
       "[setting]\r\na=1\r\n\r\n[next]\r\nadshow=1\r\n",
       "[setting]\r\na=1\r\nadshow=0\r\n\r\n[next]\r\nadshow=1\r\n"},
      {"a key of another section is not touched",
       "[a]\r\nadshow=1\r\n[setting]\r\n", "[a]\r\nadshow=1\r\n[setting]\r\nadshow=0\r\n"},
      {"comments and a commented-out key stay",
       "; made by hand\r\n[setting]\r\n;adshow=1\r\nadshow=1\r\n",
       "; made by hand\r\n[setting]\r\n;adshow=1\r\nadshow=0\r\n"},
      {"LF files get LF lines", "[setting]\na=1\n", "[setting]\na=1\nadshow=0\n"},
      {"an unterminated key line in the section", "[setting]\r\na=1",
       "[setting]\r\na=1\r\nadshow=0\r\n"},
      {"the first of two sections of the same name",
       "[setting]\r\na=1\r\n[setting]\r\nadshow=1\r\n",
       "[setting]\r\na=1\r\nadshow=0\r\n[setting]\r\nadshow=1\r\n"},
      {"an empty file", "", "[setting]\r\nadshow=0\r\n"},
      {"a UTF-8 mark is kept and skipped", "\xEF\xBB\xBF[setting]\r\nadshow=1\r\n",
       "\xEF\xBB\xBF[setting]\r\nadshow=0\r\n"},
  };
  for (const auto& c : cases) {
    givenFile(c.before);
    ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"adshow", L"0", path)) << c.what;
    EXPECT_EQ(fileBytes(), c.after) << c.what;
  }
}

// Damaged last lines (a carriage return without its line feed, a header
// without its bracket): the first write decides where the key goes, and a
// second identical write finds it there and changes nothing.
TEST_F(IniFileTest, ASecondIdenticalWriteChangesNothing) {
  struct Case {
    const char* what;
    std::string before, after;
  };
  // The first case shows a header missing its ']' still taken as the section, with its bare CR
  // completed by the file's LF before the key is added. The third case shows a replaced value
  // keeping the bare CR that ended its line.
  const Case cases[] = {
      {"LF file ending with an unterminated header and a bare CR", "a=1\n[setting\r",
       "a=1\n[setting\r\nadshow=0\n"},
      {"CRLF file ending with a header and a bare CR", "[setting]\r",
       "[setting]\r\nadshow=0\r\n"},
      {"the key on a last line ending with a bare CR", "[setting]\r\nadshow=1\r",
       "[setting]\r\nadshow=0\r"},
      {"a bare CR after the last line end", "[setting]\na=1\n\r",
       "[setting]\na=1\nadshow=0\n\r"},
  };
  for (const auto& c : cases) {
    givenFile(c.before);
    ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"adshow", L"0", path)) << c.what;
    EXPECT_EQ(fileBytes(), c.after) << c.what;
    ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"adshow", L"0", path)) << c.what;
    EXPECT_EQ(fileBytes(), c.after) << c.what << ", written twice";
  }
}

// The folder exists but the file does not, so the first write creates it. The third write, spelled
// in capitals, updates the first key in place and keeps its original lower-case spelling and its
// position.
TEST_F(IniFileTest, MissingFileIsCreatedAndKeysFollowInOrder) {
  ASSERT_FALSE(hostFileExists(hostPath()));
  std::filesystem::create_directories(sandbox_.driveRoot('C') + "/game");
  ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"adshow", L"0", path));
  ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"cleanmodel", L"1", path));
  ASSERT_TRUE(writePrivateProfileStringW(L"SETTING", L"ADSHOW", L"1", path));
  EXPECT_EQ(fileBytes(), "[setting]\r\nadshow=1\r\ncleanmodel=1\r\n");
}

// The writer does not create folders: the call fails and nothing appears on disk.
TEST_F(IniFileTest, MissingFolderFails) {
  EXPECT_FALSE(writePrivateProfileStringW(L"setting", L"a", L"1", L"C:\\nowhere\\data.ini"));
  EXPECT_FALSE(hostFileExists(sandbox_.driveRoot('C') + "/nowhere"));
}

// The single-byte interface writes its bytes; the wide one the ANSI code page.
TEST_F(IniFileTest, EncodingsOfAnAnsiFile) {
  // The wide writer converts to the ANSI code page, GBK here, and an emoji with no GBK form
  // becomes '?'; the single-byte writer passes its bytes through as given.
  givenFile("[setting]\r\n");
  ASSERT_TRUE(writePrivateProfileStringA("setting", "title", kChineseUtf8, path));
  ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"name", L"中文", path));
  ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"emoji", L"a\U0001F600b", path));
  EXPECT_EQ(fileBytes(), "[setting]\r\ntitle=" + kChineseUtf8 + "\r\nname=" + kChineseGbk +
                             "\r\nemoji=a?b\r\n");
  // Writing bytes again over bytes that are no valid GBK keeps them exactly.
  ASSERT_TRUE(writePrivateProfileStringA("setting", "title", "\xFF\x80" + kChineseUtf8, path));
  // Only the title line is checked; the other lines are as written above.
  EXPECT_NE(fileBytes().find("title=\xFF\x80" + kChineseUtf8 + "\r\n"), std::string::npos);
}

TEST_F(IniFileTest, Utf16FileStaysUtf16) {
  // Encodes each UTF-16 unit little-endian, low byte first; a character beyond the BMP arrives as
  // two surrogate units.
  auto utf16 = [](const std::u16string& text) {
    std::string bytes;
    for (char16_t u : text) {
      bytes.push_back(static_cast<char>(u & 0xFF));
      bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
  };
  // A file starting with the FF FE mark stays UTF-16. The wide value keeps its emoji, and the
  // single-byte GBK value is converted to the same two characters. The matched "Setting" and
  // "Title" keep their spelling.
  givenFile("\xFF\xFE" + utf16(u"[Setting]\r\nTitle=old\r\n"));
  ASSERT_TRUE(writePrivateProfileStringW(L"setting", L"title", L"中文\U0001F600", path));
  ASSERT_TRUE(writePrivateProfileStringA("setting", "name", kChineseGbk, path));
  EXPECT_EQ(fileBytes(),
            "\xFF\xFE" + utf16(u"[Setting]\r\nTitle=中文\U0001F600\r\nname=中文\r\n"));
}

TEST_F(IniFileTest, ValuesCannotAddLinesAndBadNamesAreRefused) {
  givenFile("[setting]\r\nadshow=0\r\n");
  // A value ends at its first line break or NUL, so "x\r\n[setting]..." stores only "x" and "a\0b"
  // only "a"; neither adds a line of its own.
  ASSERT_TRUE(
      writePrivateProfileStringW(L"setting", L"title", L"x\r\n[setting]\r\nadshow=1", path));
  ASSERT_TRUE(writePrivateProfileStringA("setting", "runapp", std::string("a\0b", 3), path));
  EXPECT_EQ(fileBytes(), "[setting]\r\nadshow=0\r\ntitle=x\r\nrunapp=a\r\n");

  const std::string before = fileBytes();
  // Empty names, '=' or a line break in a key, a key starting with '[', a ']' in a section and a
  // line break in a section are each refused with ERROR_INVALID_PARAMETER, and the file stays byte
  // for byte as before.
  const std::pair<const wchar_t*, const wchar_t*> refused[] = {
      {L"setting", L""}, {L"setting", L"a=b"}, {L"setting", L"a\nb"},
      {L"setting", L"[x"}, {L"set]ting", L"a"}, {L"", L"a"}, {L"a\r\nb", L"a"},
  };
  for (const auto& [section, key] : refused) {
    EXPECT_FALSE(writePrivateProfileStringW(section, key, L"1", path)) << key;
    EXPECT_EQ(platform::getLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(fileBytes(), before);
}

// Read-modify-write from many threads at once never loses a key.
TEST_F(IniFileTest, ConcurrentWritersLoseNothing) {
  givenFile("");
  // Four threads each add 25 distinct keys, 100 in all, to one section of an empty file.
  // Afterwards every one of the 100 lines must be present, which fails if two writers read the
  // same old contents and the later save drops the earlier key.
  constexpr int kThreads = 4, kKeys = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kKeys; ++k) {
        const std::wstring key = L"k" + std::to_wstring(t) + L"_" + std::to_wstring(k);
        EXPECT_TRUE(writePrivateProfileStringW(L"setting", key, L"v", path));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string bytes = fileBytes();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      std::string line = "k";
      line += std::to_string(t) + "_" + std::to_string(k) + "=v\r\n";
      EXPECT_NE(bytes.find(line), std::string::npos) << line;
    }
  }
}

}  // namespace
