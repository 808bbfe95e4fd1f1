// TLS policy of the second HTTP stack: the session verifies against the
// system's CA store plus the machine profile's trustedCA (the shared
// database), host names included, and only certificate date errors
// (expired, not yet valid) are forgiven here. libsoup asks through the
// "accept-certificate" signal of a message whenever that verification found
// a fault.
#pragma once

#include <libsoup/soup.h>

namespace net {

class SoupTlsPolicy {
 public:
  SoupTlsPolicy() = default;
  ~SoupTlsPolicy() = default;
  SoupTlsPolicy(const SoupTlsPolicy&) = delete;
  SoupTlsPolicy& operator=(const SoupTlsPolicy&) = delete;

  // Every message of the session gets the same policy (the signal fires
  // again for every redirect hop).
  void attach(SoupMessage* message);

  // The faults of the last certificate refused, for the error number.
  GTlsCertificateFlags refusedErrors() const { return refused_; }
  void clearRefused() { refused_ = static_cast<GTlsCertificateFlags>(0); }

 private:
  static gboolean onAcceptCertificate(SoupMessage* message, GTlsCertificate* certificate,
                                      GTlsCertificateFlags errors, gpointer self);

  GTlsCertificateFlags refused_ = static_cast<GTlsCertificateFlags>(0);
};

}  // namespace net
