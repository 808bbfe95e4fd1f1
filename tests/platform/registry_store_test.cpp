/*
 * Exercises the file-backed registry store, which keeps each root's keys and values in a text file
 * in the sandbox's registry folder. The tests cover exact round-tripping, case-insensitive names,
 * error codes, tolerance of damaged or random bytes, two concurrent writer processes, and
 * re-reading the file only when it changes. Each test gets a new fixture, and the missing-key test
 * expects the key to be absent at its start. The tests call only the reg:: functions and inspect
 * the backing file directly through readHostFile and writeHostFile.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/code_pages.h"
#include "platform/processes.h"
#include "platform/registry_store.h"
#include "probe_support.h"
#include "support/file_events.h"

namespace {

namespace reg = platform::registry;
using vireo::testing::ProfileScope;
using vireo::testing::readHostFile;
using vireo::testing::Sandbox;
using vireo::testing::writeHostFile;

constexpr HKEY HKCU = HKEY_CURRENT_USER;
const std::wstring kKey = L"Software\\zk\\varedori";

class RegistryTest : public ::testing::Test {
 protected:
  Sandbox sandbox;
  // Declared after sandbox, so it is constructed from an already built Sandbox; members initialize
  // in declaration order.
  ProfileScope scope{sandbox};
  // Path of the backing file for HKEY_CURRENT_USER; it also relies on sandbox being initialized
  // first.
  std::string file = sandbox.registryHost() + "/HKEY_CURRENT_USER.reg";
};

TEST_F(RegistryTest, LivesInTheProfileFolder) {
  EXPECT_EQ(reg::storeFolder(), sandbox.registryHost());
}

TEST_F(RegistryTest, ValuesOfAnyContentRoundTripExactly) {
  ASSERT_EQ(reg::createKey(HKCU, kKey), ERROR_SUCCESS);
  std::wstring every;
  // Every code unit from 0 to 0x2FF, so NUL, control characters and Latin ranges all appear in one
  // value.
  for (wchar_t c = 0; c < 0x300; ++c) every += c;
  // Covers empty text, the file format's quote and backslash, line breaks, embedded NULs (explicit
  // length 11 so construction does not stop at the first NUL), a lone surrogate, text shaped like
  // key headers and value lines, and a 300000-character value.
  const std::wstring samples[] = {
      L"",
      L"plain",
      L"quote \" backslash \\ and \\\" together",
      L"line\nbreak\r\nand\ttab",
      std::wstring(L"nul\0inside\0", 11),
      L"模拟器 ünï 😀",
      L"\u2028\u2029\uFEFF\x7F\x85",
      std::wstring(1, static_cast<wchar_t>(0xD800)) + L"lone surrogate",
      std::wstring(1, static_cast<wchar_t>(0x7FFFFFFF)),
      L"\"=\"[x]\n[Software]\n\"a\"=\"b\"",
      L"@",
      std::wstring(300000, L'长'),
      every,
  };
  int i = 0;
  for (const auto& value : samples) {
    std::wstring name = L"value" + std::to_wstring(i++);
    ASSERT_EQ(reg::writeValue(HKCU, kKey, name, value), ERROR_SUCCESS);
    std::wstring back;
    ASSERT_EQ(reg::readValue(HKCU, kKey, name, back), ERROR_SUCCESS);
    // A plain == inside EXPECT_TRUE means a failure prints only the sample number, not the huge
    // value.
    EXPECT_TRUE(back == value) << "sample " << i - 1;
  }
  // Names are just as free.
  std::wstring oddName = std::wstring(L"n\"a\\m\ne\0", 8);
  // The 8-unit name keeps its quote, backslash, newline and trailing NUL.
  ASSERT_EQ(reg::writeValue(HKCU, kKey, oddName, L"v"), ERROR_SUCCESS);
  // An empty name is a separate value of its own.
  ASSERT_EQ(reg::writeValue(HKCU, kKey, L"", L"default"), ERROR_SUCCESS);
  std::wstring back;
  EXPECT_EQ(reg::readValue(HKCU, kKey, oddName, back), ERROR_SUCCESS);
  EXPECT_EQ(back, L"v");
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"", back), ERROR_SUCCESS);
  EXPECT_EQ(back, L"default");
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstWriting) {
  // A trailing backslash is accepted, and the intermediate keys are created too, as the next line
  // checks.
  ASSERT_EQ(reg::createKey(HKCU, L"Software\\ZK\\Varedori\\"), ERROR_SUCCESS);
  EXPECT_EQ(reg::keyExists(HKCU, L"software\\zk"), ERROR_SUCCESS);
  EXPECT_EQ(reg::keyExists(HKCU, L"SOFTWARE\\zk\\VAREDORI"), ERROR_SUCCESS);
  ASSERT_EQ(reg::writeValue(HKCU, L"software\\zk\\varedori", L"PcIdEx", L"one"), ERROR_SUCCESS);
  // Differently cased names reach the same value, so this overwrites "one".
  ASSERT_EQ(reg::writeValue(HKCU, L"SOFTWARE\\ZK\\VAREDORI", L"pcidex", L"two"), ERROR_SUCCESS);
  // A non-ASCII capital is used so the read of "äpfel" shows that case folding goes beyond ASCII.
  ASSERT_EQ(reg::writeValue(HKCU, kKey, L"ÄPFEL", L"x"), ERROR_SUCCESS);
  std::wstring v;
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"PCIDEX", v), ERROR_SUCCESS);
  EXPECT_EQ(v, L"two");
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"äpfel", v), ERROR_SUCCESS);
  std::vector<std::wstring> names;
  EXPECT_EQ(reg::listValues(HKCU, kKey, names), ERROR_SUCCESS);
  // The listing keeps the first spelling, "PcIdEx", not the later "pcidex", and keeps the order of
  // creation.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"PcIdEx", L"ÄPFEL"}));
  std::string text = readHostFile(file);
  // The header in the file also keeps the spelling from createKey.
  EXPECT_NE(text.find("[Software\\ZK\\Varedori]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"PcIdEx\"=\"two\""), std::string::npos) << text;
}

TEST_F(RegistryTest, MissingKeysValuesAndBadArguments) {
  std::wstring v = L"untouched";
  EXPECT_EQ(reg::keyExists(HKCU, kKey), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"pcid", v), ERROR_FILE_NOT_FOUND);
  // writeValue does not create a missing key.
  EXPECT_EQ(reg::writeValue(HKCU, kKey, L"pcid", L"x"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(reg::createKey(HKCU, kKey), ERROR_SUCCESS);
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"pcid", v), ERROR_FILE_NOT_FOUND);
  // A failed read leaves the output string as it was.
  EXPECT_EQ(v, L"untouched");
  EXPECT_EQ(reg::deleteValue(HKCU, kKey, L"pcid"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(reg::writeValue(HKCU, kKey, L"pcid", L"x"), ERROR_SUCCESS);
  // Deletion matches names regardless of case.
  EXPECT_EQ(reg::deleteValue(HKCU, kKey, L"PCID"), ERROR_SUCCESS);
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"pcid", v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg::keyExists(HKEY_LOCAL_MACHINE, kKey), ERROR_FILE_NOT_FOUND) << "roots are apart";
  // A root handle outside those the store accepts is rejected.
  EXPECT_EQ(reg::createKey(0x80000003u, kKey), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg::createKey(HKCU, L"Software\\bad\nname"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reg::createKey(HKCU, std::wstring(256, L'k')), ERROR_INVALID_PARAMETER);
  // 256 units is rejected and 255 accepted for this single-component path.
  EXPECT_EQ(reg::createKey(HKCU, std::wstring(255, L'k')), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DamagedFilesReadAsMissingValuesAndAreKeptAside) {
  // Text before any header, an unterminated name, an unknown escape, trailing junk and an unclosed
  // header are each dropped, while the well-formed "good" line survives.
  writeHostFile(file,
                "garbage before any key\n"
                "[Software\\zk\\varedori]\r\n"
                "\"good\"=\"kept\"\r\n"
                "\"broken=\"no end\n"
                "\"bad escape\"=\"\\q\"\n"
                "\"trailing\"=\"x\" junk\n"
                "[unclosed\n"
                "\"orphan\"=\"lost key\"\n");
  std::wstring v;
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"good", v), ERROR_SUCCESS);
  EXPECT_EQ(v, L"kept");
  for (const wchar_t* name : {L"broken", L"bad escape", L"trailing", L"orphan"}) {
    // The value after the unclosed header is lost too, because it belongs to no key.
    EXPECT_EQ(reg::readValue(HKCU, kKey, name, v), ERROR_FILE_NOT_FOUND) << name;
  }
  std::string original = readHostFile(file);
  ASSERT_EQ(reg::writeValue(HKCU, kKey, L"new", L"value"), ERROR_SUCCESS);
  // The first write after reading a damaged file keeps its exact original bytes beside it as
  // ".damaged".
  EXPECT_EQ(readHostFile(file + ".damaged"), original);
  // The rewrite carries over the values that parsed.
  EXPECT_EQ(reg::readValue(HKCU, kKey, L"good", v), ERROR_SUCCESS);
}

TEST_F(RegistryTest, AnyBytesInTheStoreNeverCrashAReader) {
  // A fixed seed makes every round reproducible.
  std::mt19937 random(11);
  const std::string pieces[] = {"[", "]", "\"", "\\", "=", "@", "\n", "\r", "\\u{", "}",
                                "Software", "zk", "\\0", "\xFF", "\xC3", "\x00"};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    int n = static_cast<int>(random() % 80);
    for (int i = 0; i < n; ++i) {
      // About one byte in three is arbitrary; the rest are format fragments that push the parser
      // into its edge cases.
      if (random() % 3 == 0) bytes += static_cast<char>(random());
      else bytes += pieces[random() % std::size(pieces)];
    }
    writeHostFile(file, bytes);
    std::wstring v;
    std::vector<std::wstring> names;
    // Results are ignored: the test only requires that no call crashes on any input.
    reg::readValue(HKCU, kKey, L"pcid", v);
    reg::listValues(HKCU, L"Software\\zk", names);
    reg::keyExists(HKCU, L"Software");
  }
  // An escape whose digits overflow fails its line, while 0x110000, beyond the Unicode range,
  // still reads successfully.
  writeHostFile(file, "[Software]\n\"a\"=\"\\u{ffffffffff}\"\n\"b\"=\"\\u{110000}\"\n");
  std::wstring v;
  EXPECT_EQ(reg::readValue(HKCU, L"Software", L"a", v), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reg::readValue(HKCU, L"Software", L"b", v), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  ASSERT_EQ(reg::createKey(HKCU, kKey), ERROR_SUCCESS);
  std::wstring command =
      vireo::testing::probeCommand(L"regwrite \"Software\\zk\\varedori\" 200 ");
  auto a = platform::Process::start(command + L"alpha");
  auto b = platform::Process::start(command + L"beta");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->wait(60000), WAIT_OBJECT_0);
  ASSERT_EQ(b->wait(60000), WAIT_OBJECT_0);
  EXPECT_EQ(a->exitCode(), 0u);
  EXPECT_EQ(b->exitCode(), 0u);
  std::vector<std::wstring> names;
  ASSERT_EQ(reg::listValues(HKCU, kKey, names), ERROR_SUCCESS);
  // 2 × 200 = 400 names means neither writer's updates overwrote the other's.
  EXPECT_EQ(names.size(), 400u);
  for (const char* tag : {"alpha", "beta"}) {
    for (int i = 0; i < 200; ++i) {
      std::wstring name = platform::utf8ToWide(std::string(tag) + "-" + std::to_string(i));
      std::wstring v;
      ASSERT_EQ(reg::readValue(HKCU, kKey, name, v), ERROR_SUCCESS) << tag << i;
      EXPECT_EQ(v, name + L" value");
    }
  }
  // No temporary files may remain once both writers have exited.
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.registryHost())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

// Lookups use the store as it was last read until the file changes, by this
// process, another one or a person's editor.
TEST_F(RegistryTest, TheStoreIsReadAgainOnlyWhenItChanged) {
  writeHostFile(file, "[Software\\zk\\varedori]\n\"pcid\"=\"first\"\n");
  // Counts the times the backing file is read, so cached lookups can be told apart from reloads.
  vireo::testing::FileEvents reads(file);
  ASSERT_TRUE(reads.watching());
  std::wstring v;
  ASSERT_EQ(reg::readValue(HKCU, kKey, L"PCID", v), ERROR_SUCCESS);
  EXPECT_EQ(v, L"first");
  const int firstRead = reads.reads();  // drained after each lookup: inotify merges repeats
  EXPECT_GE(firstRead, 1);
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(reg::readValue(HKCU, kKey, L"pcid", v), ERROR_SUCCESS);
    ASSERT_EQ(reg::keyExists(HKCU, L"software\\ZK"), ERROR_SUCCESS);
    // Twenty reads and key checks against an unchanged file must not load it again.
    EXPECT_EQ(reads.reads(), firstRead) << "lookup " << i << " read the unchanged store again";
  }

  // Edited in place (same file, same size): seen at the next lookup.
  {
    // Opening with in|out edits the file in place without truncating it.
    std::ofstream edit(file, std::ios::binary | std::ios::in | std::ios::out);
    const std::string before = "[Software\\zk\\varedori]\n\"pcid\"=\"";
    // Positions the write at the start of "first"; "again" has the same five characters, so the
    // file size stays equal and detection cannot rely on size alone.
    edit.seekp(static_cast<std::streamoff>(before.size()));
    edit << "again";
  }
  ASSERT_EQ(reg::readValue(HKCU, kKey, L"pcid", v), ERROR_SUCCESS);
  EXPECT_EQ(v, L"again");

  // Replaced by another process's write.
  auto probe = platform::Process::start(
      vireo::testing::probeCommand(L"regwrite \"Software\\zk\\varedori\" 1 other"));
  ASSERT_TRUE(probe);
  ASSERT_EQ(probe->wait(60000), WAIT_OBJECT_0);
  // A value written by another process is seen at the next lookup.
  ASSERT_EQ(reg::readValue(HKCU, kKey, L"other-0", v), ERROR_SUCCESS);
  EXPECT_EQ(v, L"other-0 value");
  ASSERT_EQ(reg::readValue(HKCU, kKey, L"pcid", v), ERROR_SUCCESS);
  // The probe's rewrite kept the in-place edit, because it started from the edited contents.
  EXPECT_EQ(v, L"again");
}

}  // namespace
