// Certificates made at test time with libcrypto, so no private key is ever committed: a certificate
// authority, and server certificates it signs for the loopback servers.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace qv::fakes {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// A certificate with its private key, both in memory only.
struct CertifiedKey {
  std::unique_ptr<X509, X509Free> certificate;
  std::unique_ptr<EVP_PKEY, PkeyFree> key;
};

namespace detail {

// Turns a failed libcrypto call into an exception that names the step, so a test stops there
// instead of using a half-built certificate.
inline void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

inline void add_extension(X509* subject, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The context gives the extension code both certificates: "hash" is computed from the subject's
  // key, and "keyid" is read from the issuer.
  X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "extension");
  require(X509_add_ext(subject, extension, -1) == 1, "add extension");
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

// Builds the part common to both kinds of certificate: key, serial, validity and subject. The
// result has no issuer, extensions or signature yet; the caller adds them in that order.
inline CertifiedKey new_certificate(const char* common_name, long serial) {
  CertifiedKey made;
  made.key.reset(EVP_EC_gen("P-256"));
  require(made.key != nullptr, "key generation");
  made.certificate.reset(X509_new());
  X509* cert = made.certificate.get();
  require(cert != nullptr, "allocation");
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  require(X509_set_version(cert, 2) == 1, "version");
  require(ASN1_INTEGER_set(X509_get_serialNumber(cert), serial) == 1, "serial");
  // Validity starts an hour in the past, which tolerates a slightly different clock, and ends 24
  // hours from now.
  require(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr, "not before");
  require(X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600) != nullptr, "not after");
  // The certificate takes its own reference to the key, so `made.key` keeps its ownership.
  require(X509_set_pubkey(cert, made.key.get()) == 1, "public key");
  // This name belongs to the certificate and must not be freed; the entry is added to it in place.
  X509_NAME* name = X509_get_subject_name(cert);
  require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1,
                                     -1, 0) == 1,
          "subject");
  return made;
}

}  // namespace detail

// A self-signed certificate authority.
inline CertifiedKey make_certificate_authority(const char* common_name) {
  CertifiedKey ca = detail::new_certificate(common_name, 1);
  X509* cert = ca.certificate.get();
  detail::require(X509_set_issuer_name(cert, X509_get_subject_name(cert)) == 1, "issuer");
  detail::add_extension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
  detail::add_extension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must come before the authority key identifier: this certificate is its own issuer, and
  // "keyid:always" needs the identifier set here.
  detail::add_extension(cert, cert, NID_subject_key_identifier, "hash");
  detail::add_extension(cert, cert, NID_authority_key_identifier, "keyid:always");
  // Signing comes last because the signature covers the fields and extensions above; a later
  // change would invalidate it. X509_sign returns the signature's size, hence the test for more
  // than zero.
  detail::require(X509_sign(cert, ca.key.get(), EVP_sha256()) > 0, "sign");
  return ca;
}

// A server certificate signed by `ca`, naming `subject_alt_names` (e.g. "IP:127.0.0.1,DNS:localhost").
inline CertifiedKey make_server_certificate(const CertifiedKey& ca, const char* subject_alt_names, long serial = 2) {
  // The default serial 2 differs from the authority's 1. Give further certificates from one
  // authority their own serials, since issuer and serial together identify a certificate.
  CertifiedKey server = detail::new_certificate("loopback test server", serial);
  X509* cert = server.certificate.get();
  X509* issuer = ca.certificate.get();
  // The issuer name must equal the authority's subject, as clients use it to build the chain.
  detail::require(X509_set_issuer_name(cert, X509_get_subject_name(issuer)) == 1, "issuer");
  detail::add_extension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE");
  detail::add_extension(cert, issuer, NID_key_usage, "critical,digitalSignature");
  detail::add_extension(cert, issuer, NID_ext_key_usage, "serverAuth");
  // Clients match the host against these names, so a server reached by its address needs an "IP:"
  // entry.
  detail::add_extension(cert, issuer, NID_subject_alt_name, subject_alt_names);
  detail::add_extension(cert, issuer, NID_subject_key_identifier, "hash");
  detail::add_extension(cert, issuer, NID_authority_key_identifier, "keyid:always");
  // Signed with the authority's key, not the server's own.
  detail::require(X509_sign(cert, ca.key.get(), EVP_sha256()) > 0, "sign");
  return server;
}

// Writes the certificate (never the key) as PEM, for a client's CA file.
inline void write_certificate_pem(const CertifiedKey& certified, const std::filesystem::path& path) {
  // The deleter closes the file even when the next check throws; it is not called for a null
  // pointer.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
  detail::require(file != nullptr, "open the PEM file");
  detail::require(PEM_write_X509(file.get(), certified.certificate.get()) == 1, "write PEM");
}

}  // namespace qv::fakes
