// The one file outside the GTK backend that includes GLib (through libsecret).
#include "platform/credentials/secret_service_credential_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace qv::platform {

namespace {

// The attribute names must stay the same as the keys that attributes_for inserts, because
// libsecret checks the table against this schema. With SECRET_SCHEMA_NONE the schema's name is
// part of the match too, so changing it would make entries stored earlier unfindable. The object
// is static because callers keep only a pointer to it.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {"com.brimcastle.quorvane.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// These deleters let unique_ptr release each GLib type with its own function on every return path.
// They need no null check, since unique_ptr does not call its deleter for a null pointer.
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// GLib's description of an error, without the remote error name GDBus puts in front and without a
// final full stop, so it reads well inside a sentence.
std::string describe(GError* error) {
  if (error == nullptr) return "no reason given";
  // Stripping the remote error name rewrites the message in place, so it is done on a copy and the
  // caller's error stays as it was.
  OwnedError copy(g_error_copy(error));
  if (g_dbus_error_is_remote_error(copy.get())) g_dbus_error_strip_remote_error(copy.get());
  std::string text = copy->message != nullptr ? copy->message : "no reason given";
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// Closes the sentence itself, which is why describe drops the final full stop: "Timeout was
// reached." after "The Secret Service could not be reached" gives "The Secret Service could not be
// reached (Timeout was reached)."
std::string sentence(std::string_view opening, GError* error) {
  return std::string(opening) + " (" + describe(error) + ").";
}

Attributes attributes_for(std::string_view service, std::string_view user) {
  // The table owns its keys and values and releases them with g_free, so both must be GLib
  // allocations. The values are copied by length because a string_view need not end in a zero
  // byte.
  Attributes attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(attributes.get(), g_strdup("service"), g_strndup(service.data(), service.size()));
  g_hash_table_insert(attributes.get(), g_strdup("user"), g_strndup(user.data(), user.size()));
  return attributes;
}

// The process's Secret Service proxy with an open transfer session, or a failure sentence. libsecret
// keeps one proxy per process and hands out references to it; a failure is not remembered, so the
// next call tries again (the keyring daemon may have started since).
using OwnedService = std::unique_ptr<SecretService, ObjectUnref>;
Result<OwnedService> open_service() {
  GError* raw_error = nullptr;
  OwnedService service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error));
  OwnedError error(raw_error);
  // The qualified name is needed here: the local variable `error` hides the function of that name.
  if (!service) return qv::error(sentence("The Secret Service could not be reached", error.get()));
  return service;
}

}  // namespace

CredentialRead SecretServiceCredentialStore::read_entry(std::string_view service_name, std::string_view user) {
  auto service = open_service();
  if (!service) return CredentialRead::failed(service.error());
  Attributes attributes = attributes_for(service_name, user);
  GError* raw_error = nullptr;
  // UNLOCK asks the user to unlock a locked keyring; a refusal leaves the item locked (below).
  GList* items =
      secret_service_search_sync(service->get(), credential_schema(), attributes.get(),
                                 static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                                 nullptr, &raw_error);
  OwnedError error(raw_error);
  // The error is looked at before the list, because a failed search also returns a null list and
  // would otherwise pass for a missing entry.
  if (error) return CredentialRead::failed(sentence("The Secret Service could not look up the secret", error.get()));
  if (items == nullptr) return CredentialRead::missing();
  // Takes its own reference to the first item before the list is freed, since freeing the list
  // drops the reference the list holds on it.
  std::unique_ptr<SecretItem, ObjectUnref> item(SECRET_ITEM(g_object_ref(items->data)));
  g_list_free_full(items, g_object_unref);

  // A refused unlock can come back as a locked item without an error. Testing for it before the
  // secret is fetched gives the user the precise reason instead of the general sentence below.
  if (secret_item_get_locked(item.get())) {
    return CredentialRead::failed("The Secret Service keyring that holds the secret is locked and was not unlocked.");
  }
  std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item.get()));
  if (!value) return CredentialRead::failed("The Secret Service did not hand over the secret.");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // The explicit length keeps zero bytes inside a secret. An entry whose secret is empty still
  // counts as found, with an empty string.
  return CredentialRead::found(std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0));
}

Status SecretServiceCredentialStore::write_entry(std::string_view service_name, std::string_view user,
                                                 std::string_view secret) {
  auto service = open_service();
  if (!service) return error(service.error());
  Attributes attributes = attributes_for(service_name, user);
  // The label is only for people to read; lookups go by the attributes. For the user
  // "pending-pkce" and a service "s" it reads "Quorvane: pending-pkce (s)".
  std::string label = "Quorvane: " + std::string(user) + " (" + std::string(service_name) + ")";
  // The value holds its own copy of the bytes, taken by size, so `secret` needs no closing zero
  // byte.
  std::unique_ptr<SecretValue, ValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* raw_error = nullptr;
  // The default collection; an item with the same attributes there is replaced.
  gboolean stored = secret_service_store_sync(service->get(), credential_schema(), attributes.get(),
                                              SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
                                              &raw_error);
  OwnedError error(raw_error);
  if (!stored || error) return qv::error(sentence("The Secret Service could not store the secret", error.get()));
  return ok_status();
}

CredentialRemoval SecretServiceCredentialStore::remove_entry(std::string_view service_name, std::string_view user) {
  auto service = open_service();
  if (!service) return CredentialRemoval::failed(service.error());
  Attributes attributes = attributes_for(service_name, user);
  GError* raw_error = nullptr;
  gboolean removed =
      secret_service_clear_sync(service->get(), credential_schema(), attributes.get(), nullptr, &raw_error);
  OwnedError error(raw_error);
  // The clear call returns false both when it fails and when it removed nothing, so the error
  // decides first; false without an error is reported as missing.
  if (error) return CredentialRemoval::failed(sentence("The Secret Service could not delete the secret", error.get()));
  return removed ? CredentialRemoval::removed() : CredentialRemoval::missing();
}

}  // namespace qv::platform
