// SPDX-License-Identifier: GPL-3.0-or-later
// Building and signing a large signed request (a ballot-like map with 200 option maps), beside
// one raw Ed25519 signature (key made from the seed, then signing) over the same text; and verifying a
// signed reply of about 1 MB, beside one raw Ed25519 verification of the same signed bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

#include "controller/http_controller.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/log.h"

namespace {

using namespace zelvor;

Value::Map ballotLikeRequest(int options) {
  Value::List votes;
  for (int i = 0; i < options; ++i) {
    votes.push_back(Value::Map{{"id", "option-" + std::to_string(i)},
                               {"vote", i % 5 == 0 ? Value() : Value(i % 3)},
                               {"comment", i % 2 ? "Begründung für Option " + std::to_string(i) : ""}});
  }
  return Value::Map{{"Message-Type", "ballot"},
                    {"Event-Id", "42"},
                    {"Voting-Id", "voting-7"},
                    {"Votes", std::move(votes)},
                    {"Comment", "Ein Kommentar\nüber zwei Zeilen"},
                    {"To", "vote.example.org"}};
}

struct Fixture {
  KeyPairEd key = *MyEcCrypt::createKeyPairEd();
  KeyPairX x = *MyEcCrypt::createKeyPairX();
  RequestSender account{"3f1c2a9e-5b7d-4e8f-9a0b-1c2d3e4f5a6b", key,
                        MyEcCrypt::concatPublicKeys(key.publicKey, x.publicKey)};
  RequestServer server{"https://vote.example.org", std::nullopt};
  Fixture() {
    Log::setSink([](Log::Level, const std::string&) {});
  }
};

void BM_BuildAndSignBallot200(benchmark::State& state) {
  Fixture f;
  const Value::Map map = ballotLikeRequest(200);
  size_t bytes = 0;
  for (auto _ : state) {
    auto text = HttpController::buildServerRequest(f.server, f.account, map);
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildAndSignBallot200);

// Baseline: one signature straight from OpenSSL, the key made from the 32-byte seed as a
// signer without kept state would make it.
void BM_BaselineRawEd25519Signature(benchmark::State& state) {
  Fixture f;
  const std::string text = *HttpController::buildServerRequest(f.server, f.account, ballotLikeRequest(200));
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  for (auto _ : state) {
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, f.key.privateKey.data(), 32);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t len = sizeof sig;
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                    EVP_DigestSign(ctx, sig, &len, data, text.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok) state.SkipWithError("raw signing failed");
    benchmark::DoNotOptimize(sig);
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_BaselineRawEd25519Signature);

// A voting-list reply of about 1 MB as a server signs it, read into its map as on arrival.
struct SignedReply {
  KeyPairEd key = *MyEcCrypt::createKeyPairEd();
  std::string text;
  std::string signature;
  ServerResponse response;
  SignedReply() {
    Log::setSink([](Log::Level, const std::string&) {});
    text = "Message-Type: voting-list\nVotings:\n";
    for (int v = 0; text.size() < 1000000; ++v) {
      text += "  - id: \"" + std::to_string(v) + "\"\n    title: Abstimmung Nummer " + std::to_string(v) +
              "\n    status: open\n    client_data: \"description: Beschreibung\\nshort: Kurz\"\n";
    }
    text.pop_back();  // a reply's signed text carries no final line break
    signature = *MyEcCrypt::createSignatureString(text, key);
    response.statusCode = 200;
    response.body = "Signature: '" + signature + "'\n" + text;
    response.fillBodyMap(response.body);
  }
};

void BM_VerifySignedReply1MB(benchmark::State& state) {
  SignedReply r;
  for (auto _ : state) {
    const bool ok = HttpController::_verifyServerResponse(r.response, r.key.publicKey);
    if (!ok) state.SkipWithError("reply did not verify");
    benchmark::DoNotOptimize(ok);
  }
  state.counters["reply_bytes"] = static_cast<double>(r.response.body->size());
}
BENCHMARK(BM_VerifySignedReply1MB)->Unit(benchmark::kMicrosecond);

// Baseline: OpenSSL verifying the decoded signature over the signed bytes, key made once.
void BM_BaselineRawEd25519Verify1MB(benchmark::State& state) {
  SignedReply r;
  unsigned char sig[66];  // 88 Base64 characters decode to 66 bytes, the last two padding
  EVP_DecodeBlock(sig, reinterpret_cast<const unsigned char*>(r.signature.data()), 88);
  EVP_PKEY* pk = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, r.key.publicKey.bytes.data(), 32);
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pk);
    const int ok =
        EVP_DigestVerify(ctx, sig, 64, reinterpret_cast<const unsigned char*>(r.text.data()), r.text.size());
    EVP_MD_CTX_free(ctx);
    if (ok != 1) state.SkipWithError("raw verification failed");
    benchmark::DoNotOptimize(ok);
  }
  EVP_PKEY_free(pk);
}
BENCHMARK(BM_BaselineRawEd25519Verify1MB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
