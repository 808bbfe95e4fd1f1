#include "net/curl_tls.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/machine_profile.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace net::curl_tls {
namespace {

constexpr const char* kLogName = "net::curl_tls::sharedStore";

// OpenSSL asks this for every certificate of the chain. Returning 1 with the
// error reset to X509_V_OK lets the handshake go on and keeps the final
// verify result clean, which libcurl checks again after the handshake.
int forgiveDateErrors(int preverifyOk, X509_STORE_CTX* store) {
  if (preverifyOk) return 1;
  const int error = X509_STORE_CTX_get_error(store);
  if (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID) {
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  return 0;
}

void loadFile(X509_STORE* store, const char* file) {
  if (X509_STORE_load_file(store, file) != 1) {
    VLOG_AS(kLogName, L"cannot load the CA file %ls", utility::ustring::utf8ToWide(file).c_str());
  }
}

// The CA bundle and folder libcurl was built to use, and the trusted CA,
// with the flags libcurl gives its own store.
X509_STORE* loadStore(const std::string& trusted) {
  X509_STORE* store = X509_STORE_new();
  if (!store) return nullptr;
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  if (curl->cainfo) loadFile(store, curl->cainfo);
  if (curl->capath && X509_STORE_load_path(store, curl->capath) != 1) {
    VLOG_AS(kLogName, L"cannot use the CA folder %ls",
            utility::ustring::utf8ToWide(curl->capath).c_str());
  }
  if (!trusted.empty()) loadFile(store, trusted.c_str());
  X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
  return store;
}

// One store per trustedCA file (tests change the profile within one
// process); kept for the life of the process, never destroyed (a handshake
// on a thread let go at teardown may still use it). Verification only reads it.
X509_STORE* sharedStore() {
  static std::mutex mutex;
  static auto* stores = new std::map<std::string, X509_STORE*>;
  const auto& trustedCA = platform::machineProfile().trustedCA;
  const std::string trusted = trustedCA ? *trustedCA : std::string();
  std::lock_guard<std::mutex> lock(mutex);
  X509_STORE*& store = (*stores)[trusted];
  if (!store) store = loadStore(trusted);
  return store;
}

// libcurl has loaded no CA of its own when it calls this (see
// applyVerification); the shared store replaces the context's empty one.
CURLcode prepareContext(CURL*, void* sslContext, void*) {
  auto* context = static_cast<SSL_CTX*>(sslContext);
  X509_STORE* store = sharedStore();
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(context, store);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, forgiveDateErrors);
  return CURLE_OK;
}

}  // namespace

void applyVerification(CURL* curl) {
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, prepareContext) == CURLE_OK) {
    // The shared store brings the CAs: libcurl reads no bundle per handle.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  } else {
    // Without the hook (a TLS back end other than OpenSSL) verification stays
    // strict: system store only, no date errors forgiven.
    VLOG(L"the TLS back end takes no context hook");
  }
}

}  // namespace net::curl_tls
