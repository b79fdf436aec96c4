// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandbox_ca.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>

#include "sandbox_state.h"
#include "utils/log.h"

namespace zelvor::sandbox {

namespace {
using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// EVP_EC_gen returns null on failure. Each caller checks the result before using the key.
PkeyPtr newKey() {
  return PkeyPtr(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

// The memory BIO's contents are copied out. An empty BIO yields nullopt instead of an empty
// string.
std::optional<std::string> bioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  if (n <= 0 || !data) return std::nullopt;
  return std::string(data, static_cast<size_t>(n));
}

// No cipher or passphrase is given, so the private key is written as unencrypted PEM. The key
// files are therefore written with mode 0600.
std::optional<std::string> keyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return std::nullopt;
  return bioText(bio.get());
}

std::optional<std::string> certPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return std::nullopt;
  return bioText(bio.get());
}

// A missing file or unparsable PEM yields a null pointer that still carries its deleter. ensure
// tests it with !.
PkeyPtr readKey(const std::filesystem::path& path) {
  auto text = SandboxState::readFile(path);
  if (!text) return PkeyPtr(nullptr, EVP_PKEY_free);
  BioPtr bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())), BIO_free);
  return PkeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
}

X509Ptr readCert(const std::filesystem::path& path) {
  auto text = SandboxState::readFile(path);
  if (!text) return X509Ptr(nullptr, X509_free);
  BioPtr bio(BIO_new_mem_buf(text->data(), static_cast<int>(text->size())), BIO_free);
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
}

// The context names both issuer and subject. This lets "hash" be computed from the subject's
// public key and "keyid:always" be taken from the issuer. X509_add_ext stores a copy, so the
// extension is freed here either way.
bool addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

// A certificate for `key` named `commonName`, signed by issuerKey (issuer: its certificate,
// or none for a self-signed one).
X509Ptr makeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long days,
                 bool ca) {
  X509Ptr cert(X509_new(), X509_free);
  if (!cert) return cert;
  // Version numbers are zero-based, so the value 2 marks an X.509 v3 certificate, which is needed
  // for the extensions below.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return X509Ptr(nullptr, X509_free);
  // Clearing the top bit keeps the 128-bit random serial a positive DER integer.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // notBefore is set an hour back so that a client whose clock runs slightly behind still accepts
  // a fresh certificate. For example, days = 3650 gives notAfter = now + 315,360,000 s.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("Zelvor Sandbox"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName),
                             -1, -1, 0);
  // For a self-signed certificate the issuer name is its own subject, and the certificate itself
  // serves as the issuer in the extension context.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* issuerCert = issuer ? issuer : cert.get();
  // Every certificate gets a subject key identifier. This lets the server certificate's authority
  // key identifier ("keyid:always") be taken from the CA certificate.
  bool ok = addExt(cert.get(), issuerCert, NID_subject_key_identifier, "hash");
  if (ca) {
    // pathlen:0 allows this CA to sign end-entity certificates only, not further CAs.
    ok = ok && addExt(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
         addExt(cert.get(), issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    // The && chain stops at the first extension that fails. The certificate is then discarded
    // before it is signed.
    ok = ok && addExt(cert.get(), issuerCert, NID_authority_key_identifier, "keyid:always") &&
         addExt(cert.get(), issuerCert, NID_basic_constraints, "critical,CA:FALSE") &&
         addExt(cert.get(), issuerCert, NID_key_usage, "critical,digitalSignature") &&
         addExt(cert.get(), issuerCert, NID_ext_key_usage, "serverAuth") &&
         addExt(cert.get(), issuerCert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
  }
  if (!ok || X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0) return X509Ptr(nullptr, X509_free);
  return cert;
}
}  // namespace

// ensure works in two stages: first the CA, then the server certificate. The second stage always
// reads the CA back from disk.
bool SandboxCa::ensure(const std::filesystem::path& dir) {
  std::error_code ec;
  auto have = [&](const char* f) { return std::filesystem::exists(dir / f, ec); };

  // If either CA file is missing, both are remade. A surviving CA key or certificate is
  // overwritten to keep the pair matched.
  if (!have(kCaCert) || !have(kCaKey)) {
    auto key = newKey();
    if (!key) return false;
    auto cert = makeCert(key.get(), "Zelvor Sandbox CA", nullptr, key.get(), 3650, true);
    auto kp = key ? keyPem(key.get()) : std::nullopt;
    auto cp = cert ? certPem(cert.get()) : std::nullopt;
    if (!kp || !cp || !SandboxState::writeFileDurably(dir / kCaKey, *kp, 0600) ||
        !SandboxState::writeFileDurably(dir / kCaCert, *cp, 0644)) {
      Log::e(tag, "ensure; cannot make the CA");
      return false;
    }
    // A new CA invalidates any older server certificate.
    std::filesystem::remove(dir / kServerCert, ec);
  }
  // The server files are only checked for existence here, not for their content.
  if (have(kServerCert) && have(kServerKey)) return true;

  // The CA is read from its files, so a CA kept from an earlier run signs the new server
  // certificate just as a fresh one does.
  auto caKey = readKey(dir / kCaKey);
  auto caCert = readCert(dir / kCaCert);
  auto key = newKey();
  if (!caKey || !caCert || !key) {
    Log::e(tag, "ensure; cannot read the CA");
    return false;
  }
  // The server certificate is valid for 825 days; the CA is valid for 3650.
  auto cert = makeCert(key.get(), "localhost", caCert.get(), caKey.get(), 825, false);
  auto kp = keyPem(key.get());
  auto cp = cert ? certPem(cert.get()) : std::nullopt;
  if (!kp || !cp || !SandboxState::writeFileDurably(dir / kServerKey, *kp, 0600) ||
      !SandboxState::writeFileDurably(dir / kServerCert, *cp, 0644)) {
    Log::e(tag, "ensure; cannot make the server certificate");
    return false;
  }
  return true;
}

}  // namespace zelvor::sandbox
