// The installer prepares its skin at start-up: a table next to the
// executable and a loose "skin" folder are taken, and start-up logs
// "duilibInit2 end" before the controller runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/installer_process.h"
#include "support/sandbox.h"

namespace fs = std::filesystem;

namespace {

using vireo::testing::InstallerProcess;
using vireo::testing::LogLine;
using vireo::testing::Sandbox;

// Profile settings handed to the sandbox; these tests do not read them back.
constexpr const char* kProfileKeys =
    R"("adapters": ["00-1A-2B-3C-4D-5E"], "timeouts": {"exitPause": 10, "defaultUrlTick": 60000})";

class SkinSetupRun : public ::testing::Test {
 protected:
  // Paths are relative to the root of the sandbox's drive C, and missing folders are created
  // first.
  void write(const std::string& relative, const std::string& bytes) {
    fs::path path = fs::path(box_.driveRoot('C')) / relative;
    fs::create_directories(path.parent_path());
    vireo::testing::writeHostFile(path.string(), bytes);
  }

  // Runs the copy at C:\app\ until the controller has started, then ends it.
  std::vector<LogLine> run() {
    // The executable's path is relative to drive C, so files written under app/ sit next to it.
    InstallerProcess process(box_, "app/vireo9_com.example.game_20391_1.exe");
    EXPECT_TRUE(process.start());
    // Waiting for the controller's first line means start-up has logged everything checked below.
    // The log is read only after wait().
    EXPECT_TRUE(process.waitForLog("player, create main window..."));
    process.terminate();
    process.wait();
    return process.log();
  }

  static size_t indexOf(const std::vector<LogLine>& log, const LogLine& line) {
    // Returns log.size() for an absent line, so EXPECT_LT(i, log.size()) tests presence, and an
    // absent line sorts after every present one.
    return static_cast<size_t>(std::find(log.begin(), log.end(), line) - log.begin());
  }

  Sandbox box_{{{'C', ""}}, kProfileKeys};
};

TEST_F(SkinSetupRun, LooseTableAndSkinFolderNextToTheExecutable) {
  // The table has two header rows (Code, Language) and two text rows, hence "2 texts of zh_CN".
  write("app/multi_language.tsv",
        "Code\tlanguage_code\ten_US\tzh_CN\r\nLanguage\tlanguage_name\tEnglish\t简体中文\r\n"
        "Button\tcancel\tCancel\t取消\r\n\tclose_tip\tClose\t关闭\r\n");
  write("app/skin/mainframe.xml", "<Window size=\"640,400\"/>");
  std::vector<LogLine> log = run();

  size_t version = indexOf(log, {"wWinMain",
                                 "downloader start. version is : 24.12.26 "
                                 "*******************************************************"});
  size_t loose = indexOf(log, {"skin_setup::prepare", "loose skin files from C:\\app\\skin\\"});
  size_t table = indexOf(log, {"multi_language::load",
                               "multi language table from C:\\app\\multi_language.tsv: 2 texts of zh_CN"});
  size_t end = indexOf(log, {"wWinMain", "duilibInit2 end"});
  size_t controller = indexOf(log, {"BXDownloaderImpl::showMainFrame", "player, create main window..."});
  // Once the last line is known to be present, any missing earlier line equals log.size() and
  // fails one of the comparisons below.
  ASSERT_LT(controller, log.size());
  EXPECT_LT(version, loose);
  EXPECT_LT(loose, table);
  EXPECT_LT(table, end);
  EXPECT_LT(end, controller);
}

TEST_F(SkinSetupRun, WithoutLooseFilesOnlyThePackageIsConsulted) {
  write("app/multi_language.tsv", "");  // 0 bytes: ignored
  std::vector<LogLine> log = run();
  for (const auto& line : log) {
    // rfind(prefix, 0) == 0 tests for a prefix, so no line may start with the loose-files message.
    EXPECT_NE(line.message.rfind("loose skin files", 0), 0u) << line.message;
  }
  EXPECT_LT(indexOf(log, {"multi_language::looseTable", "C:\\app\\multi_language.tsv ignored: its size is 0 bytes"}),
            log.size());
  EXPECT_LT(indexOf(log, {"wWinMain", "duilibInit2 end"}), log.size());
}

}  // namespace
