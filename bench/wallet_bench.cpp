// SPDX-License-Identifier: GPL-3.0-or-later
// Profile costs: unlocking a profile with 200 event accounts, saving it, and signing and
// verifying one request; each beside the raw OpenSSL cost of the same crypto.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench_profile.h"
#include "objects/wallet.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"
#include "utils/kvstore/kv_store.h"
#include "utils/log.h"

using namespace zelvor;

namespace {

constexpr int kAccounts = 200;

// Built once through fixture(). It holds a profile made with the benchmark password and 200
// accounts, that profile's stored text, and the base64-decoded bytes of each wrapped private key
// in it.
struct Fixture {
  Utf16Units pwd = *utf16Units("Benchmark-Passwort-2024");
  std::string text;
  std::vector<Bytes> blobs;  // every wrapped private key of the profile
  Fixture() {
    Log::setSink([](Log::Level, const std::string&) {});
    const auto w = bench::benchProfile(pwd, kAccounts, true);
    const auto& server = w->servers.front();
    text = w->toYaml();
    auto add = [&](const std::optional<std::string>& b64) { blobs.push_back(*crypto::base64Decode(*b64)); };
    // The blobs alternate, X key first and then Ed key, first for the wallet and then for every
    // account of the first server. The raw baseline relies on this order to pick the key type.
    add(w->wallet->privateKeyXEnc);
    add(w->wallet->privateKeyEdEnc);
    for (const auto& a : *server->accounts) {
      add(a->privateKeyXEnc);
      add(a->privateKeyEdEnc);
    }
  }
};

// A function-local static, so the costly profile build runs on the first call, before any timed
// loop, and is shared by every benchmark that calls it.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_UnlockProfile200(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    // The text is parsed anew each iteration, so every unlock starts from a locked profile and
    // includes reading it.
    auto w = Wallet::fromYaml(f.text);
    bool ok = w->decryptAccounts(f.pwd);
    benchmark::DoNotOptimize(ok);
  }
  state.counters["bytes"] = static_cast<double>(f.text.size());
}
BENCHMARK(BM_UnlockProfile200)->Unit(benchmark::kMillisecond);

// The same unwraps with OpenSSL alone: key derivation, HMAC check, AES-256-CBC, key pair.
void BM_UnlockRawOpenSSL200(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    unsigned char low[64];
    size_t n = 0;
    // The key input is the low byte of each UTF-16 unit of the password. It is hashed once with
    // SHA-256 into a 32-byte key, which serves both HMAC and AES.
    for (auto u : f.pwd) low[n++] = static_cast<unsigned char>(u & 0xFF);
    unsigned char key[32];
    EVP_Digest(low, n, key, nullptr, EVP_sha256(), nullptr);
    for (size_t i = 0; i < f.blobs.size(); ++i) {
      // Each blob is read as follows: bytes 0 to 15 are the CBC IV, bytes 16 to 47 are an
      // HMAC-SHA-256, and the ciphertext starts at byte 48. The MAC covers only the ciphertext.
      const Bytes& b = f.blobs[i];
      unsigned char mac[32];
      unsigned int macLen = 0;
      HMAC(EVP_sha256(), key, 32, b.data() + 48, b.size() - 48, mac, &macLen);
      // The comparison result is only kept from being optimized away and is not acted on. The
      // timing counts the check, not its outcome.
      benchmark::DoNotOptimize(CRYPTO_memcmp(mac, b.data() + 16, 32));
      unsigned char out[64];
      int l1 = 0, l2 = 0;
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, b.data());
      EVP_DecryptUpdate(ctx, out, &l1, b.data() + 48, static_cast<int>(b.size() - 48));
      EVP_DecryptFinal_ex(ctx, out + l1, &l2);
      EVP_CIPHER_CTX_free(ctx);
      // Even indices are X25519 and odd ones Ed25519, matching the order in which the fixture
      // collected the blobs. Deriving the public key adds one key-pair computation per blob.
      EVP_PKEY* pk =
          EVP_PKEY_new_raw_private_key(i % 2 == 0 ? EVP_PKEY_X25519 : EVP_PKEY_ED25519, nullptr, out, 32);
      unsigned char pub[32];
      size_t pubLen = 32;
      EVP_PKEY_get_raw_public_key(pk, pub, &pubLen);
      EVP_PKEY_free(pk);
      // Clears the decrypted private key from the stack before the next blob.
      OPENSSL_cleanse(out, sizeof out);
    }
    OPENSSL_cleanse(key, sizeof key);
  }
}
BENCHMARK(BM_UnlockRawOpenSSL200)->Unit(benchmark::kMillisecond);

// A mkdtemp folder under /tmp, removed with all its content when the object is destroyed.
struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    char tmpl[] = "/tmp/zelvor-bench-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
};

void BM_SaveProfile200(benchmark::State& state) {
  auto& f = fixture();
  auto w = Wallet::fromYaml(f.text);
  // Decrypts once outside the loop, so only serialization and the store writes are timed.
  w->decryptAccounts(f.pwd);
  TempFolder tmp;
  auto store = KvStore::open("walletsBox", tmp.path);
  for (auto _ : state) {
    // Each iteration serializes the model, puts it under one key, flushes and compacts. The &&
    // chain stops at the first step that returns false, and ok records the result.
    bool ok = store->put("id", Value(w->toYaml())) && store->flush() && store->compact();
    benchmark::DoNotOptimize(ok);
  }
  store->close();
}
BENCHMARK(BM_SaveProfile200)->Unit(benchmark::kMillisecond);

// The same bytes written with two fsyncs and a rename, without the model and the store.
void BM_SaveRawFile200(benchmark::State& state) {
  auto& f = fixture();
  TempFolder tmp;
  const auto file = tmp.path / "profile";
  const auto next = tmp.path / "profile.new";
  for (auto _ : state) {
    // Writes to a separate .new file, syncs it and renames it over the profile file. It then opens
    // the renamed file again to sync it a second time.
    FILE* out = std::fopen(next.c_str(), "wb");
    std::fwrite(f.text.data(), 1, f.text.size(), out);
    std::fflush(out);
    fsync(fileno(out));
    std::fclose(out);
    std::filesystem::rename(next, file);
    FILE* again = std::fopen(file.c_str(), "rb");
    fsync(fileno(again));
    std::fclose(again);
  }
}
BENCHMARK(BM_SaveRawFile200)->Unit(benchmark::kMillisecond);

// A ballot request with 20 options of three fields each. It is built on the first call and reused
// afterwards.
const std::string& request() {
  static const std::string r = [] {
    std::string s = "Message-Type: ballot\nEvent-Id: \"17\"\nVoting-Id: \"3\"\nOptions:\n";
    for (int i = 0; i < 20; ++i) s += "  - Id: \"" + std::to_string(i) + "\"\n    Vote: 1\n    Comment: ok\n";
    return s;
  }();
  return r;
}

void BM_SignVerifyRequest(benchmark::State& state) {
  // The key pair is made once; only signing and verifying are timed.
  auto pair = MyEcCrypt::createKeyPairEd();
  for (auto _ : state) {
    auto sig = MyEcCrypt::createSignatureString(request(), *pair);
    bool ok = MyEcCrypt::verifySignature(request(), *sig, pair->publicKey);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_SignVerifyRequest)->Unit(benchmark::kMicrosecond);

void BM_SignVerifyRawOpenSSL(benchmark::State& state) {
  auto pair = MyEcCrypt::createKeyPairEd();
  const auto* msg = reinterpret_cast<const unsigned char*>(request().data());
  for (auto _ : state) {
    // The raw baseline imports the private and the public key from their raw 32 bytes inside the
    // loop, so those imports are part of its time.
    EVP_PKEY* sk = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, pair->privateKey.data(), 32);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    // sigLen enters as the buffer's capacity, 64 bytes for Ed25519, and EVP_DigestSign sets it to
    // the length written.
    size_t sigLen = sizeof sig;
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, sk);
    EVP_DigestSign(ctx, sig, &sigLen, msg, request().size());
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(sk);
    EVP_PKEY* pk = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pair->publicKey.bytes.data(), 32);
    EVP_MD_CTX* vctx = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(vctx, nullptr, nullptr, nullptr, pk);
    int ok = EVP_DigestVerify(vctx, sig, sigLen, msg, request().size());
    EVP_MD_CTX_free(vctx);
    EVP_PKEY_free(pk);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_SignVerifyRawOpenSSL)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
