// The shortcut reader (utility::usystem::resolveShortcutFromFile) on link
// files from a small generator of our own, and on what the platform's
// shell-link writer produces.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "support/log_capture.h"
#include "platform/desktop_entry.h"
#include "platform/shell_link.h"
#include "scoped_sandbox.h"
#include "utility/usystem.h"

using utility::usystem::resolveShortcutFromFile;
using vireo::testing::LogCapture;
using utility_tests::ScopedSandbox;
using vireo::testing::readHostFile;
using vireo::testing::writeHostFile;

namespace {

// The code resolveShortcutFromFile returns for link files that are missing or malformed, as
// opposed to E_FAIL for names that are not links at all.
constexpr long kNotFound = 87;

// Little-endian writers, low byte first: put16(out, 0x1234) appends 0x34 then 0x12.
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Reads four little-endian bytes. s.at throws out_of_range past the end, so parsing a short file
// stops with an exception instead of reading beyond it.
std::uint32_t get32(const std::string& s, size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
  return v;
}
std::uint16_t get16(const std::string& s, size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s.at(at)) |
                                    static_cast<unsigned char>(s.at(at + 1)) << 8);
}

// What a fixture link file holds; every field can lie.
struct LinkFixture {
  // Written as the file's first field. Tests set it to 75 to make the header size wrong.
  std::uint32_t headerSize = 76;
  std::optional<std::string> idList;           // HasLinkTargetIDList and its bytes
  std::optional<std::uint16_t> idListSize;     // a lying size of the ID list
  std::optional<std::uint32_t> basePathOffset; // from the start of the link information
  std::string basePath = "D:\\Vireo\\varedori.exe";
  // When false, the file ends right after the base path's last byte, with no zero bytes after it.
  bool terminated = true;

  // Builds a 76-byte header: size, a fixed 16-byte block, then flags with bit 0x2 always set and
  // bit 0x1 only when an ID list follows, padded with zeros to 76. Then come the optional
  // size-prefixed ID list and a link-information block holding one base path.
  std::string bytes() const {
    std::string out;
    put32(out, headerSize);
    out += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    put32(out, (idList ? 0x1u : 0u) | 0x2u);
    out.append(76 - out.size(), '\0');
    if (idList) {
      put16(out, idListSize.value_or(static_cast<std::uint16_t>(idList->size())));
      out += *idList;
    }
    // LinkInfo: size, header size 0x1C, VolumeIDAndLocalBasePath, offsets, VolumeID.
    const std::uint32_t volumeId = 0x1C, localBasePath = volumeId + 17;
    const auto size = static_cast<std::uint32_t>(localBasePath + basePath.size() + 2);
    put32(out, size);
    put32(out, 0x1C);
    put32(out, 1);
    put32(out, volumeId);
    put32(out, basePathOffset.value_or(localBasePath));
    put32(out, 0);
    // Points one byte past the path's terminator, at the second of the two closing zero bytes.
    put32(out, static_cast<std::uint32_t>(localBasePath + basePath.size() + 1));
    put32(out, 17);
    put32(out, 3);
    put32(out, 0x12345678);
    put32(out, 0x10);
    out += '\0';
    out += basePath;
    // The two zero bytes end the base path and the empty string that follows it.
    if (terminated) out += std::string(2, '\0');
    return out;
  }
};

// Each resolve writes the file into the host desktop folder and passes the matching drive C path.
// The name is widened byte by byte, so names must be ASCII.
class ShortcutReader : public ::testing::Test {
 protected:
  // Writes the file on the desktop and resolves it.
  long resolve(const std::string& name, const std::string& bytes, std::wstring& target) {
    writeHostFile(sandbox_.desktopHost() + "/" + name, bytes);
    std::wstring path = L"C:\\Users\\tester\\Desktop\\" + std::wstring(name.begin(), name.end());
    return resolveShortcutFromFile(path, target);
  }
  long resolve(const std::string& name, const LinkFixture& fixture, std::wstring& target) {
    return resolve(name, fixture.bytes(), target);
  }

  ScopedSandbox sandbox_;
};

// Four valid links. The 58-byte ID list must be skipped by its size prefix, the upper-case ".LNK"
// is accepted, and ANSI path bytes are converted to wide text.
TEST_F(ShortcutReader, ValidLinksWithAndWithoutAnIdList) {
  LinkFixture plain;
  LinkFixture withIdList;
  withIdList.idList = std::string(58, '\x7F');
  LinkFixture chinese;
  chinese.basePath = "D:\\\xD3\xCE\xCF\xB7\\varedori.exe";  // 游戏 in GBK

  struct Case {
    const char* name;
    LinkFixture fixture;
    std::wstring target;
  };
  const Case cases[] = {
      {"plain.lnk", plain, L"D:\\Vireo\\varedori.exe"},
      {"idlist.lnk", withIdList, L"D:\\Vireo\\varedori.exe"},
      {"a.LNK", plain, L"D:\\Vireo\\varedori.exe"},  // the extension test ignores case
      {"cn.lnk", chinese, L"D:\\游戏\\varedori.exe"},
  };
  for (const auto& c : cases) {
    std::wstring target;
    EXPECT_EQ(resolve(c.name, c.fixture, target), 0) << c.name;
    EXPECT_EQ(target, c.target) << c.name;
  }
}

// Names not ending in ".lnk", ".lnk" alone, a path whose ".lnk" part is a folder, and the empty
// name are refused with E_FAIL and the target untouched. The valid file named "link.txt" shows the
// refusal comes from the name alone.
TEST_F(ShortcutReader, PathsThatAreNotShortcutsFailAtOnce) {
  const wchar_t* paths[] = {L"a.txt", L"x.lk", L".lnk", L"C:\\dir.lnk\\file", L""};
  for (const wchar_t* path : paths) {
    std::wstring target = L"unchanged";
    EXPECT_EQ(resolveShortcutFromFile(path, target), E_FAIL) << path;
    EXPECT_EQ(target, L"unchanged");
  }
  // Even a valid link file behind a wrong name is not read.
  std::wstring target;
  EXPECT_EQ(resolve("link.txt", LinkFixture{}, target), E_FAIL);
}

// Each malformed file gives kNotFound and leaves the target untouched: an empty or 6-byte file, a
// header alone, a wrong header size, base-path offsets far below or beyond the data, an ID-list
// size of 0xFFFF over 3 bytes, and a path with no terminator. A missing file also gives kNotFound,
// while the desktop folder gives E_FAIL for its name.
TEST_F(ShortcutReader, HostileFilesGiveInvalidParameterWithoutReadingBeyondThem) {
  LinkFixture wrongHeader;
  wrongHeader.headerSize = 75;
  LinkFixture beforeStart;
  beforeStart.basePathOffset = 0xFFFFFF00u;  // a move of -276 bytes
  LinkFixture pastEnd;
  pastEnd.basePathOffset = 0x7FFFFFF0u;
  LinkFixture idListPastEnd;
  idListPastEnd.idList = "abc";
  idListPastEnd.idListSize = 0xFFFF;
  LinkFixture unterminated;
  unterminated.terminated = false;

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty.lnk", ""},
      {"short.lnk", std::string("\x4C\x00\x00\x00\x01\x14", 6)},
      {"header-only.lnk", LinkFixture{}.bytes().substr(0, 76)},
      {"wrong-header.lnk", wrongHeader.bytes()},
      {"before-start.lnk", beforeStart.bytes()},
      {"past-end.lnk", pastEnd.bytes()},
      {"idlist-past-end.lnk", idListPastEnd.bytes()},
      {"unterminated.lnk", unterminated.bytes()},
  };
  for (const auto& c : cases) {
    std::wstring target = L"unchanged";
    EXPECT_EQ(resolve(c.name, c.bytes, target), kNotFound) << c.name;
    EXPECT_EQ(target, L"unchanged") << c.name;
  }
  std::wstring target;
  EXPECT_EQ(resolveShortcutFromFile(L"C:\\Users\\tester\\Desktop\\missing.lnk", target), kNotFound);
  EXPECT_EQ(resolveShortcutFromFile(L"C:\\Users\\tester\\Desktop", target), E_FAIL);
}

// 515 path bytes plus the terminator fill 516 bytes and resolve whole, logging nothing. 516 bytes
// before the terminator do not fit: the call still returns 0 but empties the target and logs one
// line.
TEST_F(ShortcutReader, APathOf516BytesWithoutTerminatorIsTooLong) {
  LogCapture log;
  LinkFixture longest;
  longest.basePath = "C:\\" + std::string(512, 'p');  // 515 bytes and the terminator
  LinkFixture tooLong;
  tooLong.basePath = "C:\\" + std::string(513, 'p');  // 516 bytes before the terminator

  std::wstring target;
  EXPECT_EQ(resolve("longest.lnk", longest, target), 0);
  EXPECT_EQ(target.size(), 515u);
  EXPECT_TRUE(log.lines().empty());

  target = L"unchanged";
  EXPECT_EQ(resolve("toolong.lnk", tooLong, target), 0);  // success with an empty target
  EXPECT_EQ(target, L"");
  EXPECT_TRUE(log.has("utility::usystem::resolveShortcutFromFile",
                      L"resolveShortcutFromFile buffer is too small"));
}

// Reads the pieces of a written link back by the [MS-SHLLINK] layout.
struct ParsedLink {
  std::uint32_t flags = 0;
  std::string ansiPath;
  std::u16string unicodePath;
  std::vector<std::u16string> strings;  // working dir, arguments, icon (those present)
  std::uint32_t iconIndex = 0;
  // True only when a four-byte zero value follows the strings and ends the file exactly.
  bool terminalBlock = false;
};

// Reads `units` little-endian 16-bit values starting at byte `at`, with no terminator expected.
std::u16string utf16At(const std::string& s, size_t at, size_t units) {
  std::u16string out;
  for (size_t i = 0; i < units; ++i) out += static_cast<char16_t>(get16(s, at + 2 * i));
  return out;
}

// Reads the flags at byte 20 and the icon index at 56, and takes the link information at 76; the
// writer's flags never include 0x1, so no ID list comes first. The ANSI path is found by the
// offset at info+16. A Unicode path is read only when the header is at least 0x24 bytes, from the
// offset at info+28 up to a zero unit. After the block come count-prefixed strings for bits 0x10,
// 0x20 and 0x40, in that order.
ParsedLink parse(const std::string& s) {
  ParsedLink p;
  p.flags = get32(s, 20);
  p.iconIndex = get32(s, 56);
  size_t info = 76;
  std::uint32_t infoSize = get32(s, info);
  std::uint32_t infoHeader = get32(s, info + 4);
  std::uint32_t local = get32(s, info + 16);
  // c_str reading stops at the first zero byte, and std::string always keeps a zero after its last
  // byte, so this read cannot run past the file.
  p.ansiPath = std::string(s.c_str() + info + local);
  if (infoHeader >= 0x24) {
    size_t at = info + get32(s, info + 28);
    while (get16(s, at) != 0) {
      p.unicodePath += static_cast<char16_t>(get16(s, at));
      at += 2;
    }
  }
  size_t at = info + infoSize;
  for (std::uint32_t bit : {0x10u, 0x20u, 0x40u}) {
    if (!(p.flags & bit)) continue;
    std::uint16_t count = get16(s, at);
    p.strings.push_back(utf16At(s, at + 2, count));
    at += 2 + 2u * count;
  }
  p.terminalBlock = at + 4 == s.size() && get32(s, at) == 0;
  return p;
}

// Drives C and D are both mapped onto host folders, so targets on D can exist and be turned into
// host paths.
class ShortcutWriter : public ::testing::Test {
 protected:
  std::string hostLink(const char* name) const { return sandbox_.desktopHost() + "/" + name; }
  ScopedSandbox sandbox_{{{'C', ""}, {'D', ""}}};
};

// The reader must return the exact target the writer stored. Read back, the file has: the fixed 20
// header bytes, flags with the three strings' bits plus 0x2 and 0x80, the size 7 of "program" at
// byte 52, the path as ANSI code-page bytes and as UTF-16, and a closing terminal block.
TEST_F(ShortcutWriter, TheReaderFindsTheTargetThatTheWriterStored) {
  writeHostFile(sandbox_.driveRoot('D') + "/游戏/varedori.exe", "program");
  platform::ShellLink link;
  link.target = L"D:\\游戏\\varedori.exe";
  link.arguments = L"package=com.example.game";
  link.workingDir = L"D:\\游戏";
  link.iconPath = L"D:\\游戏\\icon.ico";
  ASSERT_TRUE(platform::writeShellLink(L"C:\\Users\\tester\\Desktop\\Vireo.lnk", link));

  std::wstring target;
  EXPECT_EQ(resolveShortcutFromFile(L"C:\\Users\\tester\\Desktop\\Vireo.lnk", target), 0);
  EXPECT_EQ(target, link.target);

  std::string bytes = readHostFile(hostLink("Vireo.lnk"));
  EXPECT_EQ(bytes.substr(0, 20),
            std::string("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20));
  ParsedLink parsed = parse(bytes);
  EXPECT_EQ(parsed.flags, 0x2u | 0x10u | 0x20u | 0x40u | 0x80u);
  EXPECT_EQ(get32(bytes, 52), 7u);  // the target's size
  EXPECT_EQ(parsed.ansiPath, "D:\\\xD3\xCE\xCF\xB7\\varedori.exe");
  EXPECT_EQ(parsed.unicodePath, u"D:\\游戏\\varedori.exe");
  ASSERT_EQ(parsed.strings.size(), 3u);
  EXPECT_EQ(parsed.strings[0], u"D:\\游戏");
  EXPECT_EQ(parsed.strings[1], u"package=com.example.game");
  EXPECT_EQ(parsed.strings[2], u"D:\\游戏\\icon.ico");
  EXPECT_TRUE(parsed.terminalBlock);
}

// Without a working dir, arguments or icon path, their bits and strings are left out, while the
// icon index 3 is still stored. The emoji becomes a surrogate pair in the Unicode path and '?' in
// the ANSI copy.
TEST_F(ShortcutWriter, EmptyFieldsAreLeftOutAndCharactersBeyondTheBmpArePairs) {
  platform::ShellLink link;
  link.target = L"D:\\a\U0001F600\\run.exe";
  link.iconIndex = 3;
  ASSERT_TRUE(platform::writeShellLink(L"C:\\Users\\tester\\Desktop\\Plain.lnk", link));
  ParsedLink parsed = parse(readHostFile(hostLink("Plain.lnk")));
  EXPECT_EQ(parsed.flags, 0x2u | 0x80u);
  EXPECT_TRUE(parsed.strings.empty());
  EXPECT_EQ(parsed.iconIndex, 3u);
  EXPECT_EQ(parsed.unicodePath, u"D:\\a\U0001F600\\run.exe");
  EXPECT_EQ(parsed.ansiPath, "D:\\a?\\run.exe");  // GBK has no such character
  EXPECT_TRUE(parsed.terminalBlock);
}

// A second write to the same path replaces the first, and the folder then holds only the link and
// its launcher. Writes are refused for a missing folder, an empty link, and 70000 argument units,
// which exceed the 65535 a 16-bit count can hold; no file is left behind.
TEST_F(ShortcutWriter, ReplacesAtomicallyAndRefusesWhatItCannotWrite) {
  platform::ShellLink first;
  first.target = L"D:\\first.exe";
  platform::ShellLink second;
  second.target = L"D:\\second.exe";
  const wchar_t* path = L"C:\\Users\\tester\\Desktop\\Same.lnk";
  ASSERT_TRUE(platform::writeShellLink(path, first));
  ASSERT_TRUE(platform::writeShellLink(path, second));
  std::wstring target;
  EXPECT_EQ(resolveShortcutFromFile(path, target), 0);
  EXPECT_EQ(target, L"D:\\second.exe");
  std::set<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(sandbox_.desktopHost())) {
    entries.insert(e.path().filename().string());
  }
  EXPECT_EQ(entries, (std::set<std::string>{"Same.desktop", "Same.lnk"}));  // no temporaries

  EXPECT_FALSE(platform::writeShellLink(L"C:\\Users\\tester\\Missing\\x.lnk", second));
  EXPECT_FALSE(platform::writeShellLink(L"C:\\Users\\tester\\Desktop\\y.lnk", {}));
  platform::ShellLink huge = second;
  huge.arguments = std::wstring(70000, L'a');
  EXPECT_FALSE(platform::writeShellLink(L"C:\\Users\\tester\\Desktop\\z.lnk", huge));
  EXPECT_FALSE(vireo::testing::hostFileExists(hostLink("z.lnk")));
}

// The launcher's Exec line quotes each argument, doubles '%', and escapes backslashes and quotes.
// Drive paths become host paths. Path and Icon take the working dir and icon.
TEST_F(ShortcutWriter, ALinkOnTheDesktopGetsALauncherBesideIt) {
  platform::ShellLink link;
  link.target = L"D:\\游戏\\varedori.exe";
  link.arguments = L"package=com.example.game \"two words\" 100% a\\\"b";
  link.workingDir = L"D:\\游戏";
  link.iconPath = L"D:\\游戏\\icon.ico";
  ASSERT_TRUE(platform::writeShellLink(L"C:\\Users\\tester\\Desktop\\Vireo 9.lnk", link));

  std::string d = sandbox_.driveRoot('D');
  std::string entry = readHostFile(sandbox_.desktopHost() + "/Vireo 9.desktop");
  EXPECT_EQ(entry,
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Vireo 9\n"
            "Exec=\"" + d + "/游戏/varedori.exe\" \"package=com.example.game\" \"two words\" "
            "\"100%%\" \"a\\\\\"b\"\n"
            "Path=" + d + "/游戏\nIcon=" + d + "/游戏/icon.ico\nTerminal=false\n");
  // The launcher must carry the owner's execute bit.
  EXPECT_EQ(std::filesystem::status(sandbox_.desktopHost() + "/Vireo 9.desktop").permissions() &
                std::filesystem::perms::owner_exec,
            std::filesystem::perms::owner_exec);

  // Elsewhere only the link is written.
  ASSERT_TRUE(platform::writeShellLink(L"C:\\Users\\tester\\Vireo.lnk", link));
  // A link outside the desktop gets no launcher. A target on a drive with no mapping, such as Q:,
  // gives empty launcher text.
  EXPECT_FALSE(vireo::testing::hostFileExists(sandbox_.driveRoot('C') + "/Users/tester/Vireo.desktop"));
  // A target on no drive of this machine gets no launcher.
  platform::ShellLink nowhere;
  nowhere.target = L"Q:\\x.exe";
  EXPECT_EQ(platform::desktopEntryText(L"x", nowhere), "");
}

}  // namespace
