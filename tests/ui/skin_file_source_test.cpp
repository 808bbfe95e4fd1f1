// Where the toolkit's files come from: a loose "skin" folder over the
// package, absolute names, and loose files that cannot be used.
#include "ui/skin_file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "package_fixture.h"
#include "platform/last_error.h"
#include "support/sandbox.h"
#include "support/log_capture.h"
#include "utility/scoped_sandbox.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh in-memory package with two entries and a sandbox whose drive C maps onto
// a host folder, so loose skin files can be placed beside it.
class SkinFileSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Held in a shared_ptr so one package can back several sources, and so MissingEverywhere can
    // pass an empty pointer in its place.
    package_ = std::make_shared<SkinPackage>();
    ASSERT_TRUE(package_->open(ui_tests::makePackage({
        {"mainframe.xml", "packaged layout"},
        {"common9/btn_sure_normal.png", "packaged picture"},
    })));
  }

  // Writes a file under the sandbox's C: drive ("app/skin/mainframe.xml").
  void writeFile(const std::string& relative, const std::string& bytes) {
    // Maps a path relative to drive C onto the host folder that backs that drive in the sandbox.
    fs::path path = fs::path(box_.driveRoot('C')) / relative;
    fs::create_directories(path.parent_path());
    vireo::testing::writeHostFile(path.string(), bytes);
  }

  utility_tests::ScopedSandbox box_;
  std::shared_ptr<SkinPackage> package_;
};

// The loose folder is checked again on every read: a file written after the source was built takes
// over without rebuilding the source. Either separator in the requested name reaches the same
// loose or packaged file.
TEST_F(SkinFileSourceTest, LooseSkinFolderTakesOverFileByFile) {
  writeFile("app/skin/mainframe.xml", "loose layout");
  SkinFileSource source(L"C:\\app\\skin\\", package_);
  EXPECT_EQ(source.read(L"mainframe.xml"), "loose layout");
  EXPECT_EQ(source.read(L"common9\\btn_sure_normal.png"), "packaged picture");
  EXPECT_EQ(source.read(L"common9/btn_sure_normal.png"), "packaged picture");

  writeFile("app/skin/common9/btn_sure_normal.png", "loose picture");
  EXPECT_EQ(source.read(L"common9\\btn_sure_normal.png"), "loose picture");
  EXPECT_EQ(source.read(L"common9/btn_sure_normal.png"), "loose picture");
}

TEST_F(SkinFileSourceTest, WithoutResourceFolderThePackageIsTheOnlySource) {
  writeFile("app/skin/mainframe.xml", "loose layout");
  // With an empty resource folder, a loose file that exists on disk is still ignored.
  SkinFileSource source(L"", package_);
  EXPECT_EQ(source.read(L"mainframe.xml"), "packaged layout");
}

TEST_F(SkinFileSourceTest, AbsoluteNamesAreReadDirectly) {
  writeFile("elsewhere/bg.png", "absolute picture");
  SkinFileSource source(L"C:\\app\\skin\\", package_);
  EXPECT_EQ(source.read(L"C:\\elsewhere\\bg.png"), "absolute picture");
  // Never the package, even where it has a file of that name.
  EXPECT_EQ(source.read(L"C:\\mainframe.xml"), std::nullopt);
  EXPECT_EQ(platform::getLastError(), ERROR_FILE_NOT_FOUND);
}

// An empty loose file and a folder standing where a file should be both fall back to the package.
// Each logs exactly one line. The second message is matched with find because it may carry more
// text after the fixed part.
TEST_F(SkinFileSourceTest, UnusableLooseFilesGiveWayToThePackage) {
  writeFile("app/skin/mainframe.xml", "");                    // empty
  fs::create_directories(fs::path(box_.driveRoot('C')) / "app/skin/common9/btn_sure_normal.png");  // unreadable
  vireo::testing::LogCapture log;
  SkinFileSource source(L"C:\\app\\skin\\", package_);
  EXPECT_EQ(source.read(L"mainframe.xml"), "packaged layout");
  EXPECT_EQ(source.read(L"common9\\btn_sure_normal.png"), "packaged picture");
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, L"skin file C:\\app\\skin\\mainframe.xml is empty");
  EXPECT_NE(lines[1].message.find(L"skin file C:\\app\\skin\\common9\\btn_sure_normal.png cannot be read"),
            std::wstring::npos);
}

TEST_F(SkinFileSourceTest, MissingEverywhere) {
  // Runs once with the package and once with a null pointer; a missing name gives nullopt either
  // way. The last error is cleared first, so file-not-found must come from this read. An empty
  // name also yields nullopt.
  for (auto package : {package_, std::shared_ptr<SkinPackage>()}) {
    SkinFileSource source(L"C:\\app\\skin\\", package);
    platform::setLastError(ERROR_SUCCESS);
    EXPECT_EQ(source.read(L"language\\downloader_cn.xml"), std::nullopt);
    EXPECT_EQ(platform::getLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(source.read(L""), std::nullopt);
  }
}

}  // namespace
