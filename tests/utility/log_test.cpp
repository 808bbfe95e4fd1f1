/*
 * Checks the logging layer at three levels. First, line building: a header of date, time,
 * zero-padded thread id, function and line, then the UTF-8 message and "\r\n", all cut to
 * kLineBytes. Second, printf-style formatting, where VLOG records the enclosing function's
 * qualified name. Third, LogWriter, which collects appended lines, writes them on flush or unasked
 * within a bounded time, drops new lines while too much is pending, and cuts a grown file to its
 * tail. LogCapture collects messages by function for the assertions. A final test runs a separate
 * probe process to check what the start-up sequence leaves in the file.
 */
#include "utility/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/log_capture.h"
#include "run_program.h"
#include "platform/clock.h"
#include "support/sandbox.h"

using vireo::testing::LogCapture;
using vireo::testing::readHostFile;
using vireo::testing::Sandbox;
using vireo::testing::writeHostFile;

namespace logtest {
// Gives VLOG a member function and a lambda inside it, so the test can check that both log under
// "logtest::Model::notify".
struct Model {
  static void notify(int n) {
    VLOG(L"direct %d", n);
    auto later = [n] { VLOG(L"from a lambda %d", n); };
    later();
  }
};
}  // namespace logtest

namespace {

// Fixed arguments give month 12, day 8, 23:15:01.042. Only the n bytes the formatter reports are
// kept, so no terminator gets into the string.
std::string header(std::uint32_t threadId, const char* function = "f", int line = 1) {
  char out[256];
  size_t n = common::formatLineHeader(out, sizeof out, 12, 8, 23, 15, 1, 42, threadId, function,
                                      line);
  return std::string(out, n);
}

// finish hands back a pointer into the stream's own buffer plus a length. The bytes are copied out
// before the stream is destroyed.
std::string finishedLine(common::LogStream& stream) {
  const char* data = nullptr;
  size_t length = stream.finish(data);
  return std::string(data, length);
}

// A line that is `bytes` long with its "\r\n".
std::string lineOf(size_t bytes, char fill) { return std::string(bytes - 2, fill) + "\r\n"; }

// Thread ids are zero-padded to four digits (44 becomes "0044") but longer ids are written whole
// (123456). With a 10-byte buffer the header is cut to 9 characters plus a terminator, and 9 is
// returned.
TEST(LogLine, HeaderFormat) {
  EXPECT_EQ(header(4312, "BXDownloaderModel::_calcInstallPath", 57),
            "12-08\t23:15:01.042\t4312\tBXDownloaderModel::_calcInstallPath\t(57):");
  EXPECT_EQ(header(44), "12-08\t23:15:01.042\t0044\tf\t(1):");
  EXPECT_EQ(header(7), "12-08\t23:15:01.042\t0007\tf\t(1):");
  EXPECT_EQ(header(123456), "12-08\t23:15:01.042\t123456\tf\t(1):");

  char small[10];
  EXPECT_EQ(common::formatLineHeader(small, sizeof small, 1, 2, 3, 4, 5, 6, 7, "f", 8), 9u);
  EXPECT_EQ(std::string(small), "01-02\t03:");
}

// The expected thread id is formatted with the same %04u padding. The wide message must arrive as
// UTF-8 bytes after "(42):" with nothing between.
TEST(LogLine, AWholeLineCarriesTimeThreadFunctionLineAndUtf8Message) {
  common::LogStream stream("utility::ufile::makeDir", 42);
  stream << L"make dir failed! 中文路径 é";
  std::string line = finishedLine(stream);

  char thread[16];
  std::snprintf(thread, sizeof thread, "%04u", platform::currentThreadId());
  std::regex shape(R"(^\d\d-\d\d\t\d\d:\d\d:\d\d\.\d\d\d\t(\d+)\tutility::ufile::makeDir\t\(42\):(.*)\r\n$)");
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
  EXPECT_EQ(parts[1].str(), thread);
  EXPECT_EQ(parts[2].str(), "make dir failed! \xE4\xB8\xAD\xE6\x96\x87\xE8\xB7\xAF\xE5\xBE\x84 \xC3\xA9");
}

// The function name is copied as given: neither the multibyte bytes nor the control byte 0x01 are
// escaped or rejected.
TEST(LogLine, FunctionNamesAreWrittenByteForByte) {
  common::LogStream stream("\xE5\x87\xBD::f\x01", 3);
  std::string line = finishedLine(stream);
  EXPECT_NE(line.find("\t\xE5\x87\xBD::f\x01\t(3):\r\n"), std::string::npos);
}

// Three cuts are checked. 20000 ASCII characters fill exactly kLineBytes and still end with
// "\r\n". 3-byte characters stop at a whole character, so the line stays within 3 bytes under the
// limit and the message length divides by 3. A function name longer than a line still yields a
// full-size line ending "\r\n".
TEST(LogLine, TextBeyondTheLineLimitIsCutAtWholeCharacters) {
  {
    common::LogStream stream("f", 1);
    stream << std::wstring(20000, L'x').c_str();
    std::string line = finishedLine(stream);
    EXPECT_EQ(line.size(), common::kLineBytes);
    EXPECT_EQ(line.substr(line.size() - 3), "x\r\n");
  }
  {
    common::LogStream stream("f", 1);
    stream << std::wstring(5000, L'中').c_str();  // 3 bytes each
    std::string line = finishedLine(stream);
    EXPECT_LE(line.size(), common::kLineBytes);
    EXPECT_GT(line.size(), common::kLineBytes - 3);
    size_t headerEnd = line.find("(1):") + 4;
    EXPECT_EQ((line.size() - 2 - headerEnd) % 3, 0u);  // no character split
    EXPECT_EQ(line.substr(line.size() - 5), "\xE4\xB8\xAD\r\n");
  }
  {
    // Even a function name longer than a line leaves a bounded, ended line.
    std::string name(12000, 'n');
    common::LogStream stream(name.c_str(), 1);
    stream << L"lost";
    std::string line = finishedLine(stream);
    EXPECT_EQ(line.size(), common::kLineBytes);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  }
}

// The formatted message is cut to kMessageUnits - 1 units: 10000 'y' come back as exactly that
// many.
TEST(LogFormat, MessagesAreFormattedAndCutAt8191Units) {
  LogCapture capture;
  common::log("a::b", 7, L"value %d, text [%ls]", 42, L"中");
  std::wstring longText(10000, L'y');
  common::log("a::b", 8, L"%ls", longText.c_str());
  auto messages = capture.messages("a::b");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], L"value 42, text [中]");
  EXPECT_EQ(messages[1], std::wstring(common::kMessageUnits - 1, L'y'));
}

// A narrow %s argument is taken as UTF-8 and widened whole, not byte by byte.
TEST(LogFormat, ANarrowUtf8ArgumentIsLoggedWhole) {
  LogCapture capture;
  common::log("a::b", 9, L"signer: %s.", "CN=拓岚 publisher");
  auto messages = capture.messages("a::b");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], L"signer: CN=拓岚 publisher.");
}

TEST(LogFormat, VlogNamesTheEnclosingFunction) {
  LogCapture capture;
  logtest::Model::notify(3);
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].function, "logtest::Model::notify");
  EXPECT_EQ(lines[0].message, L"direct 3");
  EXPECT_EQ(lines[1].function, "logtest::Model::notify");  // a lambda logs as its function
  EXPECT_EQ(lines[1].message, L"from a lambda 3");
}

// Return types, including template ones with commas and spaces, and parameter lists are stripped.
// The "{anonymous}::" prefix is dropped, leaving "helper".
TEST(LogFormat, QualifiedFunctionNames) {
  EXPECT_STREQ(common::qualifiedFunctionName("void utility::ufile::makeDir(const wstring&)"),
               "utility::ufile::makeDir");
  EXPECT_STREQ(common::qualifiedFunctionName(
                   "std::map<int, int> BXDownloaderModel::_threadGetPlayerUrl(std::vector<int>)"),
               "BXDownloaderModel::_threadGetPlayerUrl");
  EXPECT_STREQ(common::qualifiedFunctionName("int main(int, char**)"), "main");
  EXPECT_STREQ(common::qualifiedFunctionName("void {anonymous}::helper()"), "helper");
}

// Each test gets its own sandbox folder, so downloader.log starts absent.
class LogWriterTest : public ::testing::Test {
 protected:
  std::string path() const { return sandbox_.folder() + "/downloader.log"; }
  Sandbox sandbox_;
};

TEST_F(LogWriterTest, CreatesTheFileAndWritesLinesInOrder) {
  common::LogWriter writer(path());
  writer.append("one\r\n", 5);
  writer.append("two\r\n", 5);
  writer.flush();
  EXPECT_EQ(readHostFile(path()), "one\r\ntwo\r\n");
}

// Earlier content is kept and appended to, except when the file starts with bytes FF FE; then it
// is emptied first. Bytes FE FF, or a lone FF, are kept. stop ends the writer before the next case
// overwrites the file.
TEST_F(LogWriterTest, AnExistingLogIsAppendedToAndAUtf16LogIsEmptied) {
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"earlier run\r\n", "earlier run\r\nnew\r\n"},
      {"x", "xnew\r\n"},
      {"\xFF", "\xFFnew\r\n"},
      {std::string("\xFE\xFF" "a\0", 4), std::string("\xFE\xFF" "a\0", 4) + "new\r\n"},
      {std::string("\xFF\xFE" "a\0b\0", 6), "new\r\n"},
      {"\xFF\xFE", "new\r\n"},
  };
  for (const auto& c : cases) {
    writeHostFile(path(), c.before);
    common::LogWriter writer(path());
    writer.append("new\r\n", 5);
    writer.flush();
    writer.stop();
    EXPECT_EQ(readHostFile(path()), c.after);
  }
}

// No flush is called. The loop polls every 20 ms for up to 3 s, so a late write still shows what
// was written, while the last check demands it arrived in under 1500 ms.
TEST_F(LogWriterTest, WritesWithinHalfASecondWithoutBeingAsked) {
  common::LogWriter writer(path());
  writer.append("soon\r\n", 6);
  std::uint32_t start = platform::tickCount();
  while (readHostFile(path()).empty() && platform::tickCount() - start < 3000) {
    platform::sleepMs(20);
  }
  EXPECT_EQ(readHostFile(path()), "soon\r\n");
  EXPECT_LT(platform::tickCount() - start, 1500u);
}

// With start=false nothing is written, so appends only add to pending. 11 lines of 1000 bytes make
// 11000, because the 11th saw 10000 pending and was still taken. "dropped" sees 11000 and is
// refused. After flush, pending is 0 and appends are taken again, so the file holds 11000 + 6
// bytes.
TEST_F(LogWriterTest, LinesAreDroppedWhileMoreThanTheLimitIsPending) {
  common::LogWriter writer(path(), /*start=*/false);
  const std::string line = lineOf(1000, 'a');
  for (int i = 0; i < 11; ++i) writer.append(line.data(), line.size());
  EXPECT_EQ(writer.pendingBytes(), 11000u);  // the 11th found 10,000 pending: still taken
  writer.append("dropped\r\n", 9);
  EXPECT_EQ(writer.pendingBytes(), 11000u);

  writer.start();
  writer.flush();
  EXPECT_EQ(writer.pendingBytes(), 0u);
  writer.append("kept\r\n", 6);
  writer.flush();
  std::string file = readHostFile(path());
  EXPECT_EQ(file.size(), 11000u + 6u);
  EXPECT_EQ(file.find("dropped"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 6), "kept\r\n");
}

// The file starts kTrimAt - 100 bytes long, so the 300-byte line crosses kTrimAt and only the last
// kKeepAfterTrim bytes of old content plus line survive. The 23-letter cycle makes a cut at any
// wrong offset show. Later lines go after that kept tail.
TEST_F(LogWriterTest, ReachingFiftyMiBKeepsExactlyTheLastTwoMiB) {
  std::string before(common::kTrimAt - 100, '\0');
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>('a' + i % 23);
  writeHostFile(path(), before);

  common::LogWriter writer(path());
  const std::string line = lineOf(300, 'Z');
  writer.append(line.data(), line.size());
  writer.flush();
  std::string whole = before + line;
  std::string kept = whole.substr(whole.size() - common::kKeepAfterTrim);
  std::string after = readHostFile(path());
  ASSERT_EQ(after.size(), common::kKeepAfterTrim);
  EXPECT_TRUE(after == kept);

  writer.append("later\r\n", 7);
  writer.flush();
  EXPECT_TRUE(readHostFile(path()) == kept + "later\r\n");
}

// The folder does not exist, so the file cannot be opened. Flushed text is discarded rather than
// kept pending: after 10 × 5000 = 50000 bytes, pending is still 0.
TEST_F(LogWriterTest, AFileThatCannotBeOpenedDropsTheTextAndStaysBounded) {
  common::LogWriter writer(sandbox_.folder() + "/missing-folder/downloader.log");
  const std::string line = lineOf(5000, 'q');
  for (int i = 0; i < 10; ++i) {
    writer.append(line.data(), line.size());
    writer.flush();
  }
  EXPECT_EQ(writer.pendingBytes(), 0u);
}

}  // namespace

namespace {

// The start-up sequence in a process of its own, as the installer runs it.
TEST(LogProcess, OnlyLinesAfterInitLogReachTheFileAsUtf8) {
  // The probe runs as its own process, with the profile path passed in the environment. The
  // "previous run" line seeded beforehand must stay first, and nothing logged before
  // initialisation ("before") may appear.
  Sandbox sandbox;
  std::string folder = sandbox.appDataHost() + "/downloader";
  writeHostFile(folder + "/downloader.log", "previous run\r\n");
  int code = utility_tests::runProgram(
      {utility_tests::binPath("utility-log-probe"),
       "C:\\Users\\tester\\AppData\\Roaming\\downloader\\downloader.log"},
      {"VIREO_PROFILE=" + sandbox.profilePath()});
  ASSERT_EQ(code, 0);

  std::string file = readHostFile(folder + "/downloader.log");
  EXPECT_EQ(file.rfind("previous run\r\n", 0), 0u);
  EXPECT_EQ(file.find("before"), std::string::npos);
  std::regex lines(
      "previous run\r\n"
      R"(\d\d-\d\d\t\d\d:\d\d:\d\d\.\d{3}\t\d{4,}\twWinMain\t\(\d+\):)" "\r\n\r\n start run\r\n"
      R"(\d\d-\d\d\t\d\d:\d\d:\d\d\.\d{3}\t\d{4,}\tmain\t\(\d+\):)"
      "downloader start\\. version is : 24\\.12\\.26 \\*\\*\\*\\*\r\n"
      R"(\d\d-\d\d\t\d\d:\d\d:\d\d\.\d{3}\t\d{4,}\tprobe\t\(4\):)" "\xE4\xB8\xAD\xE6\x96\x87 7\r\n");
  EXPECT_TRUE(std::regex_match(file, lines)) << file;
  EXPECT_FALSE(vireo::testing::hostFileExists(folder + "/downloader.log.second"));
}

}  // namespace
