// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace zelvor::test {

namespace {

// Each call makes a fresh EC key on the P-256 curve. EVP_EC_gen returns null on failure, which is
// turned into an exception, so callers never receive a null key. The caller owns the key and frees
// it with EVP_PKEY_free.
EVP_PKEY* newKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

// Adds one v3 extension given in OpenSSL's config-string form, such as "critical,CA:TRUE". The
// context names both issuer and subject so that values like "hash" and "keyid" can be computed
// from their keys. It has no config database, so only inline values work. X509_add_ext stores its
// own copy, which is why the local extension is freed right after.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) throw std::runtime_error("bad extension " + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Builds a certificate that is not yet signed. Version value 2 is X.509 v3 because the field
// counts from zero. It is valid from one hour ago, so a slightly lagging clock still accepts it,
// until 604800 seconds (seven days) ahead. It carries the public key and a CN, and leaves the
// issuer, extensions and signature to the caller.
X509* newCert(EVP_PKEY* key, const std::string& commonName, long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  // A length of -1 takes the whole C string, and a location of -1 appends the entry after any
  // existing ones.
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  return cert;
}

// Writes the certificate as PEM, replacing any file already at the path.
void writeCert(const std::string& path, X509* cert) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f || !PEM_write_X509(f, cert)) throw std::runtime_error("cannot write " + path);
  fclose(f);
}

// The private key is written in PEM without encryption, since the cipher and password arguments
// are all null.
void writeKey(const std::string& path, EVP_PKEY* key) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f || !PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr))
    throw std::runtime_error("cannot write " + path);
  fclose(f);
}

// One counter is shared by every CA in the process, starting at 1001, so no two certificates made
// in one run share a serial.
long nextSerial() {
  static long serial = 1000;
  return ++serial;
}

}  // namespace

// Self-signed: the issuer is its own subject and it is signed with its own key. Key and
// certificate are stored in the members only after signing succeeds.
TestCa::TestCa(const std::filesystem::path& dir, const std::string& name) : dir_(dir) {
  EVP_PKEY* key = newKey();
  X509* cert = newCert(key, "Zelvor Test CA " + name, nextSerial());
  X509_set_issuer_name(cert, X509_get_subject_name(cert));
  addExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Issued certificates point back to this key identifier through their "keyid" authority
  // extension.
  addExtension(cert, cert, NID_subject_key_identifier, "hash");
  if (!X509_sign(cert, key, EVP_sha256())) throw std::runtime_error("CA signing failed");
  key_ = key;
  cert_ = cert;
  caPath_ = (dir_ / (name + "-ca.pem")).string();
  writeCert(caPath_, cert);
}

TestCa::~TestCa() {
  X509_free(static_cast<X509*>(cert_));
  EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

CertFiles TestCa::issueServer(const std::string& fileStem, const std::vector<std::string>& dnsNames,
                              const std::vector<std::string>& ipAddresses) {
  auto* caCert = static_cast<X509*>(cert_);
  EVP_PKEY* key = newKey();
  X509* cert = newCert(key, dnsNames.empty() ? ipAddresses.at(0) : dnsNames.at(0), nextSerial());
  X509_set_issuer_name(cert, X509_get_subject_name(caCert));
  std::string san;
  for (const auto& d : dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
  for (const auto& ip : ipAddresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
  addExtension(cert, caCert, NID_subject_alt_name, san);
  addExtension(cert, caCert, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert, caCert, NID_ext_key_usage, "serverAuth");
  addExtension(cert, caCert, NID_authority_key_identifier, "keyid");
  if (!X509_sign(cert, static_cast<EVP_PKEY*>(key_), EVP_sha256()))
    throw std::runtime_error("signing failed");
  CertFiles files{(dir_ / (fileStem + ".pem")).string(), (dir_ / (fileStem + "-key.pem")).string()};
  writeCert(files.certPath, cert);
  writeKey(files.keyPath, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return files;
}

}  // namespace zelvor::test
