// The trust of every session of the second stack, read once per process: a
// GTlsDatabase that verifies with the system's store (glib-networking's
// own database, which reads the CA bundle once) and, for a chain from an
// unknown CA, again with the machine profile's trustedCA (read once per
// file).
//
// glib-networking gives every new connection GnuTLS credentials built from
// the connection's database as it is while the connection is made, which
// is the process's default database (libsoup sets the session's database
// only afterwards); from a GnuTLS database that means parsing the whole CA
// bundle again, about 20 ms of CPU per request. A database of another class
// is only asked to verify, so this one is also made the process's default:
// connections then cost nothing extra and every check stays as it was.
#pragma once

#include <gio/gio.h>

namespace net {

// Owned by the process (never freed); thread-safe. Null only when the
// system has no TLS back end.
GTlsDatabase* sharedTlsDatabase();

}  // namespace net
