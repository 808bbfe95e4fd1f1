// The language bundle: which entries BXDownloaderModel::loadLanguage takes,
// and the main window's loading step with its three attempts, against
// bundles that are missing, not XML or not UTF-8.
#include "ui/language_bundle_loading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/bx_downloader_model.h"
#include "package_fixture.h"
#include "platform/last_error.h"
#include "support/sandbox.h"
#include "tasks/ui_dispatcher.h"
#include "ui/skin_file_source.h"
#include "ui/toolkit/resources.h"
#include "support/log_capture.h"
#include "utility/scoped_sandbox.h"

namespace fs = std::filesystem;

namespace {

// kStep and kModel are the log sources the captures are filtered by. kLoadLine is the line the
// loading step writes before each attempt.
constexpr const char* kStep = "BXDownloaderMainFrame::InitWindow";
constexpr const char* kModel = "BXDownloaderModel::loadLanguage";
const std::wstring kLoadLine = L"load language language\\downloader_cn.xml";

// Uses CRLF line ends. Its protocol_accept text holds escaped markup, which must come out as a
// literal <u ...> tag in the text table.
const std::string kBundle =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<StringBundle ver=\"100\">\r\n"
    "  <String id=\"cancel\">取消</String>\r\n"
    "  <String id=\"protocol_accept\">已阅读并同意&lt;u #666666&gt;许可协议&lt;/u&gt;</String>\r\n"
    "</StringBundle>\r\n";

// The model is a singleton shared by all tests, and its storeLanguageText hook is pointed at the
// text table so text() can read what it accepted.
class LanguageBundleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UiDispatcher::create(); }

  void SetUp() override {
    DuiLib::TextTable::instance().clear();
    model_.storeLanguageText = [](const std::wstring& id, const std::wstring& text) {
      DuiLib::TextTable::instance().set(id, text);
    };
  }
  void TearDown() override {
    model_.storeLanguageText = nullptr;
    DuiLib::setFileSource(nullptr);
    DuiLib::TextTable::instance().clear();
  }

  // The toolkit reads from a package holding these files (and, with a
  // resource folder, loose files over it).
  void useSkin(const ui_tests::PackageFiles& files, const std::wstring& resourceFolder = L"") {
    // The ASSERT inside this void helper ends only the helper, so the calling test goes on with
    // whatever file source was set before.
    auto package = std::make_shared<SkinPackage>();
    ASSERT_TRUE(package->open(ui_tests::makePackage(files)));
    // With an empty resource folder the source serves the package alone.
    DuiLib::setFileSource(std::make_shared<SkinFileSource>(resourceFolder, package));
  }

  // "(none)" tells a missing entry apart from one whose text is empty.
  static std::wstring text(const std::wstring& id) {
    const std::wstring* found = DuiLib::TextTable::instance().find(id);
    return found ? *found : L"(none)";
  }

  BXDownloaderModel& model_ = *BXDownloaderModel::getInstance();
};

TEST_F(LanguageBundleTest, WhichEntriesCount) {
  vireo::testing::LogCapture log;
  // Starts with a byte-order mark. Of the entries, "a" appears twice and the later text wins.
  // Empty or missing ids, lower-case "string", other element names and the empty text of "b" are
  // not stored, and the escaped markup of "e" is unescaped.
  std::wstring bundle =
      L"\uFEFF<Strings>"  // another root still gives its children
      L"<String id=\"a\">first</String>"
      L"<String id=\"\">no id</String>"
      L"<String id=\"b\"></String>"
      L"<String>no id at all</String>"
      L"<string id=\"c\">lower case</string>"
      L"<Other id=\"d\">other element</Other>"
      L"<String id=\"e\">&lt;u #666666&gt;许可协议&lt;/u&gt;</String>"
      L"<String id=\"a\">second</String>"
      L"</Strings>";
  ASSERT_TRUE(model_.loadLanguage(bundle));
  EXPECT_EQ(text(L"a"), L"second");
  EXPECT_EQ(text(L"e"), L"<u #666666>许可协议</u>");
  for (const wchar_t* absent : {L"", L"b", L"c", L"d"}) EXPECT_EQ(text(absent), L"(none)") << absent;
  // The logged length counts wide characters, the mark included.
  EXPECT_EQ(log.messages(kModel), std::vector<std::wstring>{L"load language length " + std::to_wstring(bundle.size())});
}

TEST_F(LanguageBundleTest, TextThatIsNotXmlIsRefusedAndLogged) {
  vireo::testing::LogCapture log;
  // Clearing the last error makes the logged "error:0" independent of earlier calls.
  platform::setLastError(ERROR_SUCCESS);
  // The string is 45 characters long: <String> opens at offset 14 and is never closed, and the
  // mismatched </StringBundle> starts at offset 30, which are the offsets the parser's message
  // reports.
  EXPECT_FALSE(model_.loadLanguage(L"<StringBundle><String id=\"a\">x</StringBundle>"));
  EXPECT_EQ(text(L"a"), L"(none)");
  EXPECT_EQ(log.messages(kModel),
            (std::vector<std::wstring>{
                L"load language length 45", L"language load from string error. length:45, error:0",
                L"xml error: End tag 'StringBundle' at offset 30 does not match start tag 'String' at offset 14"}));
}

TEST_F(LanguageBundleTest, LoadsThePackagedBundleInOneAttempt) {
  useSkin({{"language/downloader_cn.xml", kBundle}});
  vireo::testing::LogCapture log;
  EXPECT_TRUE(loadLanguageBundle(model_));
  EXPECT_EQ(log.messages(kStep), std::vector<std::wstring>{kLoadLine});
  EXPECT_EQ(text(L"cancel"), L"取消");
  EXPECT_EQ(text(L"protocol_accept"), L"已阅读并同意<u #666666>许可协议</u>");
}

TEST_F(LanguageBundleTest, ALooseBundleTakesOver) {
  utility_tests::ScopedSandbox box;
  // The sandbox maps drive C to a host folder, so the file written here appears as
  // C:\app\skin\language\downloader_cn.xml.
  fs::path loose = fs::path(box.driveRoot('C')) / "app/skin/language/downloader_cn.xml";
  fs::create_directories(loose.parent_path());
  vireo::testing::writeHostFile(loose.string(), "<StringBundle><String id=\"cancel\">loose</String></StringBundle>");
  // The loose file under the resource folder is read in place of the packaged copy of the same
  // name.
  useSkin({{"language/downloader_cn.xml", kBundle}}, L"C:\\app\\skin\\");
  EXPECT_TRUE(loadLanguageBundle(model_));
  EXPECT_EQ(text(L"cancel"), L"loose");
}

TEST_F(LanguageBundleTest, BundleShapesThatLoadOrFail) {
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + kBundle, true},
      {"bytes after a zero byte are not read", kBundle + std::string(1, '\0') + "<garbage", true},
      {"UTF-16 (cut at its first zero byte)", std::string("\xFF\xFE<\0S\0t\0", 8), false},
      {"not XML", "this is no bundle", false},
      {"an unended root", "<StringBundle><String id=\"cancel\">x</String>", false},
      {"GBK text inside UTF-8 markup", "<StringBundle><String id=\"cancel\">\xC8\xA1\xCF\xFB</String></StringBundle>",
       true},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    DuiLib::TextTable::instance().clear();
    useSkin({{"language/downloader_cn.xml", c.bytes}});
    vireo::testing::LogCapture log;
    EXPECT_EQ(loadLanguageBundle(model_), c.loads) << c.what;
    // A success logs the load line once, and a failure logs it for each of the three attempts.
    // Because the file exists, no resource error line follows.
    std::vector<std::wstring> expected(c.loads ? 1 : 3, kLoadLine);
    EXPECT_EQ(log.messages(kStep), expected) << c.what;
    EXPECT_EQ(text(L"cancel") != L"(none)", c.loads) << c.what;
  }
}

TEST_F(LanguageBundleTest, MissingBundleTakesThreeAttempts) {
  for (bool withPackage : {true, false}) {
    if (withPackage) {
      // The package holds only the English bundle, so the Chinese one is missing.
      useSkin({{"language/downloader_en.xml", kBundle}});
    } else {
      DuiLib::setFileSource(nullptr);
    }
    vireo::testing::LogCapture log;
    EXPECT_FALSE(loadLanguageBundle(model_));
    std::vector<std::wstring> attempts;
    for (int i = 0; i < 3; ++i) {
      attempts.push_back(kLoadLine);
      // Each attempt logs the load line and then a resource error: code 2 when a package lacks the
      // file, code 0 when no file source is set at all.
      attempts.push_back(withPackage ? L"get resource error. 2" : L"get resource error. 0");
    }
    EXPECT_EQ(log.messages(kStep), attempts) << withPackage;
    // The model is never called because nothing was read.
    EXPECT_TRUE(log.messages(kModel).empty());
  }
}

TEST_F(LanguageBundleTest, RefusedOffTheUiThread) {
  useSkin({{"language/downloader_cn.xml", kBundle}});
  bool loaded = true;
  // loaded starts true, so a false here can only come from the call made on the other thread.
  std::thread([&] { loaded = loadLanguageBundle(model_); }).join();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(text(L"cancel"), L"(none)");
}

}  // namespace
