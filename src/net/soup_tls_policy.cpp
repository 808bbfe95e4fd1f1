/*
 * Connects each message's accept-certificate signal to a handler that accepts certificates whose
 * only faults are date faults, and otherwise records the flags for refusedErrors() and refuses.
 */
#include "net/soup_tls_policy.h"

#include "utility/log.h"

namespace net {
namespace {

constexpr int kForgiven = G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_NOT_ACTIVATED;

}  // namespace

void SoupTlsPolicy::attach(SoupMessage* message) {
  g_signal_connect(message, "accept-certificate", G_CALLBACK(onAcceptCertificate), this);
}

gboolean SoupTlsPolicy::onAcceptCertificate(SoupMessage*, GTlsCertificate*,
                                            GTlsCertificateFlags errors, gpointer self) {
  // Example: EXPIRED alone is accepted; EXPIRED with BAD_IDENTITY is refused, and both flags are
  // recorded.
  if ((errors & ~kForgiven) == 0) return TRUE;
  static_cast<SoupTlsPolicy*>(self)->refused_ = errors;
  VLOG(L"certificate refused, flags 0x%x", static_cast<unsigned>(errors));
  return FALSE;
}

}  // namespace net
