// TLS on both stacks: the system store plus the profile's trusted CA, host
// names verified, only certificate date errors forgiven; https on a port of
// its own.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <functional>

#include "net/http_downloader.h"
#include "net/zk_curl_downloader.h"
#include "net_fixture.h"
#include "support/file_events.h"
#include "utility/log_capture.h"

namespace net_tests {
namespace {

using vireo::testing::TestCertificates;

// Fixture: every test gets freshly made certificates in the sandbox and a profile whose trustedCA
// names the generated CA, so the test server is trusted only through that one profile key.
class TlsTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // The certificates live under the sandbox folder; if ok is false, the ASSERT stops SetUp
    // before any profile is written.
    certs_ = vireo::testing::makeTestCertificates(sandbox().folder() + "/certs");
    ASSERT_TRUE(certs_.ok);
    // useProfile takes the body of a JSON object; this single key adds the generated CA to what
    // both stacks trust.
    useProfile("\"trustedCA\": \"" + certs_.caCertificate + "\"");
    ZKCurlDownloader::globalInit();
  }

  // Starts a backend that serves TLS with the given certificate and key; the caller owns the
  // process, so in the loops below each case's server ends with its iteration.
  std::unique_ptr<BackendProcess> serveWith(const std::string& certificate,
                                            const std::string& key) {
    BackendOptions options;
    options.tlsCertificate = certificate;
    options.tlsKey = key;
    return startBackend(options);
  }

  TestCertificates certs_;
};

// One table drives both stacks, which must agree on every row: expired and not-yet-valid
// certificates are accepted because only date errors are forgiven, while a wrong host name or an
// unknown CA is refused.
TEST_F(TlsTest, CertificatesAreJudgedAlikeOnBothStacks) {
  struct Case {
    const char* name;
    std::string certificate, key;
    bool accepted;
  } cases[] = {
      {"trusted CA", certs_.serverCertificate, certs_.serverKey, true},
      {"expired", certs_.expiredCertificate, certs_.expiredKey, true},
      {"not yet valid", certs_.notYetValidCertificate, certs_.notYetValidKey, true},
      {"another host name", certs_.wrongHostCertificate, certs_.wrongHostKey, false},
      {"unknown CA", certs_.unknownCertificate, certs_.unknownKey, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto backend = serveWith(c.certificate, c.key);
    const std::string url = backend->baseUrl() + "/hello.json";
    // rfind at position 0 is a prefix test: the backend must serve https on loopback, or a case
    // would prove nothing about TLS.
    ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u);

    std::string viaCurl;
    EXPECT_EQ(ZKCurlDownloader().downloadMemory(url, viaCurl, {}), c.accepted);
    utility::CHttpDownloader downloader;
    std::string viaSoup;
    EXPECT_EQ(downloader.download2mem(viaSoup, utility::ustring::utf8ToWide(url)), c.accepted);
    // Bodies are compared only when the case is accepted; for a refusal only the return value
    // counts.
    if (c.accepted) {
      EXPECT_EQ(viaCurl, "{\"hello\":\"world\"}");
      EXPECT_EQ(viaSoup, "{\"hello\":\"world\"}");
    }
  }
}

// For a refused certificate the second stack's file sink must log the line that carries this
// case's code.
TEST_F(TlsTest, RefusedCertificatesGiveTheirWindowsCodes) {
  struct Case {
    const char* name;
    std::string certificate, key;
    const wchar_t* line;
  } cases[] = {
      {"unknown CA", certs_.unknownCertificate, certs_.unknownKey, L"onHttpErro 6, 12045"},
      {"another host name", certs_.wrongHostCertificate, certs_.wrongHostKey,
       L"onHttpErro 6, 12038"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto backend = serveWith(c.certificate, c.key);
    // A new capture for each case, so a line logged in an earlier case cannot satisfy a later one.
    utility_tests::LogCapture log;
    utility::CHttpDownloader downloader;
    EXPECT_FALSE(downloader.download2file(
        utility::ustring::utf8ToWide(backend->baseUrl() + kFilePath), windowsFile("t.bin"),
        nullptr, false));
    EXPECT_TRUE(log.has("utility::CHttpDownload2FileSink::onHttpError", c.line));
  }
}

TEST_F(TlsTest, WithoutTheTrustedCAOurOwnServerIsRefused) {
  // An empty profile drops trustedCA and leaves only the system store, so the server that the
  // first test accepts must now be refused on both stacks.
  useProfile("");
  auto backend = serveWith(certs_.serverCertificate, certs_.serverKey);
  const std::string url = backend->baseUrl() + "/hello.json";
  std::string out;
  EXPECT_FALSE(ZKCurlDownloader().downloadMemory(url, out, {}));
  utility::CHttpDownloader downloader;
  EXPECT_FALSE(downloader.download2mem(out, utility::ustring::utf8ToWide(url)));
}

TEST_F(TlsTest, FileDownloadsOverHttpsOnBothStacks) {
  auto backend = serveWith(certs_.serverCertificate, certs_.serverKey);
  const std::string url = backend->baseUrl() + kFilePath;
  ASSERT_TRUE(ZKCurlDownloader().downloadFile(windowsFile("curl.bin"), url, nullptr));
  // Each stack writes its own file, and each file must hold the whole kFileSize-byte pattern.
  EXPECT_EQ(vireo::testing::readHostFile(hostFile("curl.bin")), patternBytes(0, kFileSize));
  utility::CHttpDownloader downloader;
  ASSERT_TRUE(downloader.download2file(utility::ustring::utf8ToWide(url), windowsFile("soup.bin"),
                                       nullptr, false));
  EXPECT_EQ(vireo::testing::readHostFile(hostFile("soup.bin")), patternBytes(0, kFileSize));
}

// The CA bundle and the trusted CA are read once per process on each stack,
// not again for every request.
TEST_F(TlsTest, TheTrustStoreIsReadOncePerStack) {
  auto backend = serveWith(certs_.serverCertificate, certs_.serverKey);
  const std::string url = backend->baseUrl() + "/hello.json";
  // libcurl's compiled-in CA bundle path; if it is null there is nothing to watch, so the test
  // stops here.
  const char* bundlePath = curl_version_info(CURLVERSION_NOW)->cainfo;
  ASSERT_NE(bundlePath, nullptr);
  // Only this process's opens count: other programs on the machine read the
  // system bundle too.
  using vireo::testing::FileEvents;
  FileEvents bundle(bundlePath, FileEvents::kThisProcess);
  FileEvents trusted(certs_.caCertificate, FileEvents::kThisProcess);
  // Skipped, not failed, when the bundle can't be watched; once it can, the trusted CA watch must
  // work too.
  if (!bundle.watching()) {
    GTEST_SKIP() << "telling this process's opens from others' needs fanotify (root)";
  }
  ASSERT_TRUE(trusted.watching());

  // Three kinds of request: a curl GET, a curl POST and a GET on the second stack.
  const std::function<bool()> stacks[] = {
      [&] {
        std::string out;
        return ZKCurlDownloader().downloadMemory(url, out, {});
      },
      [&] {
        std::string out;
        std::string response;
        return ZKCurlDownloader().postRequest("{}", response, url, {});
      },
      [&] {
        std::string out;
        return utility::CHttpDownloader().download2mem(out, utility::ustring::utf8ToWide(url));
      },
  };
  // Whatever the first request of each stack read, the next ones read nothing.
  for (const auto& request : stacks) ASSERT_TRUE(request());
  const int bundleOpens = bundle.opens();
  const int trustedOpens = trusted.opens();
  // The warm-up may open each file at most twice.
  EXPECT_LE(bundleOpens, 2);
  EXPECT_LE(trustedOpens, 2);
  // Three more rounds of all three requests must leave both open counts exactly where the warm-up
  // left them.
  for (int round = 0; round < 3; ++round) {
    for (const auto& request : stacks) {
      ASSERT_TRUE(request());
      EXPECT_EQ(bundle.opens(), bundleOpens) << "round " << round;
      EXPECT_EQ(trusted.opens(), trustedOpens) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace net_tests
