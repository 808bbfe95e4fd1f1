// TLS policy of the libcurl helper: the peer and its host name are verified
// against the system CA store plus the machine profile's trustedCA, and only
// certificate date errors (expired, not yet valid) are forgiven, for machines
// whose clock is wrong.
//
// The store is read once per process (per trustedCA file) and shared by
// every handshake: libcurl would otherwise parse the whole CA bundle again
// for each easy handle, about 20 ms of CPU per request.
#pragma once

#include <curl/curl.h>

namespace net::curl_tls {

// Sets CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST and the SSL context
// hook that installs the shared store and the date-forgiving verifier.
void applyVerification(CURL* curl);

}  // namespace net::curl_tls
