/*
 * Provides a GTlsDatabase of its own class that checks each chain against the system store first.
 * When that store reports an unknown CA and the profile's trustedCA file loaded, the chain is
 * checked again against that file alone. Handle and issuer lookups all go to the system store.
 * sharedTlsDatabase() keeps one object per trustedCA path in a map that is never freed, records
 * the backend's own default on its first call, and makes the returned object the backend's
 * default.
 */
#include "net/shared_tls_database.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/machine_profile.h"
#include "utility/log.h"
#include "utility/ustring.h"

namespace {

// The databases verification is delegated to; set once, before the first
// instance exists.
struct Delegates {
  // The backend's default database as first found; the first verification and every lookup use it.
  GTlsDatabase* system = nullptr;
  // Also null when loading the file failed; no second verification happens then.
  GTlsDatabase* trusted = nullptr;  // the profile's trustedCA, may be null
};

// parent must stay the first member, because delegatesOf() reinterprets a GTlsDatabase pointer as
// this struct.
struct VireoTlsDatabase {
  GTlsDatabase parent;
  Delegates delegates;
};

struct VireoTlsDatabaseClass {
  GTlsDatabaseClass parent_class;
};

G_DEFINE_TYPE(VireoTlsDatabase, vireo_tls_database, G_TYPE_TLS_DATABASE)

Delegates& delegatesOf(GTlsDatabase* database) {
  return reinterpret_cast<VireoTlsDatabase*>(database)->delegates;
}

GTlsCertificateFlags verifyChain(GTlsDatabase* self, GTlsCertificate* chain, const gchar* purpose,
                                 GSocketConnectable* identity, GTlsInteraction* interaction,
                                 GTlsDatabaseVerifyFlags flags, GCancellable* cancellable,
                                 GError** error) {
  const Delegates& d = delegatesOf(self);
  const GTlsCertificateFlags errors = g_tls_database_verify_chain(
      d.system, chain, purpose, identity, interaction, flags, cancellable, error);
  // The system result stands when it lacks the unknown-CA flag, when no trusted database exists,
  // or when the system call set a GError. A null error pointer never blocks the retry. Example:
  // UNKNOWN_CA from the system store for a chain the trusted CA signed yields the trusted
  // database's flags instead.
  if (!(errors & G_TLS_CERTIFICATE_UNKNOWN_CA) || !d.trusted || (error && *error)) return errors;
  // Our own CA in a sandbox: the chain verified again against it alone.
  GError* again = nullptr;
  const GTlsCertificateFlags withTrusted = g_tls_database_verify_chain(
      d.trusted, chain, purpose, identity, interaction, flags, cancellable, &again);
  // A failed retry is swallowed: its error is freed and the system flags are returned, so the
  // caller's error stays unset.
  if (again) {
    g_error_free(again);
    return errors;
  }
  return withTrusted;
}

// Lookups go to the system store.
gchar* createHandle(GTlsDatabase* self, GTlsCertificate* certificate) {
  return g_tls_database_create_certificate_handle(delegatesOf(self).system, certificate);
}

GTlsCertificate* lookupForHandle(GTlsDatabase* self, const gchar* handle,
                                 GTlsInteraction* interaction, GTlsDatabaseLookupFlags flags,
                                 GCancellable* cancellable, GError** error) {
  return g_tls_database_lookup_certificate_for_handle(delegatesOf(self).system, handle,
                                                      interaction, flags, cancellable, error);
}

GTlsCertificate* lookupIssuer(GTlsDatabase* self, GTlsCertificate* certificate,
                              GTlsInteraction* interaction, GTlsDatabaseLookupFlags flags,
                              GCancellable* cancellable, GError** error) {
  return g_tls_database_lookup_certificate_issuer(delegatesOf(self).system, certificate,
                                                  interaction, flags, cancellable, error);
}

GList* lookupIssuedBy(GTlsDatabase* self, GByteArray* issuer, GTlsInteraction* interaction,
                      GTlsDatabaseLookupFlags flags, GCancellable* cancellable, GError** error) {
  return g_tls_database_lookup_certificates_issued_by(delegatesOf(self).system, issuer,
                                                      interaction, flags, cancellable, error);
}

void vireo_tls_database_init(VireoTlsDatabase*) {}

void vireo_tls_database_class_init(VireoTlsDatabaseClass* klass) {
  GTlsDatabaseClass* database = G_TLS_DATABASE_CLASS(klass);
  database->verify_chain = verifyChain;
  database->create_certificate_handle = createHandle;
  database->lookup_certificate_for_handle = lookupForHandle;
  database->lookup_certificate_issuer = lookupIssuer;
  database->lookup_certificates_issued_by = lookupIssuedBy;
}

GTlsDatabase* loadTrusted(const std::string& file) {
  GError* error = nullptr;
  GTlsDatabase* trusted = g_tls_file_database_new(file.c_str(), &error);
  if (!trusted) {
    VLOG_AS("net::sharedTlsDatabase", L"cannot load the trusted CA %ls: %ls",
            utility::ustring::utf8ToWide(file).c_str(),
            utility::ustring::utf8ToWide(error ? error->message : "").c_str());
    g_clear_error(&error);
  }
  return trusted;
}

}  // namespace

namespace net {

GTlsDatabase* sharedTlsDatabase() {
  // One per trustedCA file (tests change the profile within one process);
  // never destroyed: a session on a thread let go at teardown may use it.
  static std::mutex mutex;
  static auto* databases = new std::map<std::string, GTlsDatabase*>;
  static GTlsDatabase* system = nullptr;     // glib-networking's, kept before it is replaced
  static GTlsDatabase* madeDefault = nullptr;
  const auto& trustedCA = platform::machineProfile().trustedCA;
  const std::string trusted = trustedCA ? *trustedCA : std::string();
  std::lock_guard<std::mutex> lock(mutex);
  GTlsBackend* backend = g_tls_backend_get_default();
  // Captured once, before set_default_database below replaces it; read later, the backend would
  // return one of these objects as the system store.
  if (!system) system = g_tls_backend_get_default_database(backend);
  if (!system) return nullptr;

  // Keyed by trustedCA path, with the empty string meaning none; operator[] inserts a null slot
  // for a new path.
  GTlsDatabase*& database = (*databases)[trusted];
  if (!database) {
    database = G_TLS_DATABASE(g_object_new(vireo_tls_database_get_type(), nullptr));
    // The trusted file is loaded only here, once per path; a failed load stays null for that path.
    delegatesOf(database) = {system, trusted.empty() ? nullptr : loadTrusted(trusted)};
  }
  // Reinstalled only on change: a profile going from path A to B and back to A makes A's object
  // the default again.
  if (database != madeDefault) {
    g_tls_backend_set_default_database(backend, database);
    madeDefault = database;
  }
  return database;
}

}  // namespace net
