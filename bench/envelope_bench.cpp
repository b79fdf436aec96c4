// SPDX-License-Identifier: GPL-3.0-or-later
// Building and signing a large signed request (a ballot-like map with 200 option maps), beside
// one raw Ed25519 signature over a text of the same size as the baseline.
#include <benchmark/benchmark.h>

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

void BM_BaselineRawEd25519Signature(benchmark::State& state) {
  Fixture f;
  const std::string text = *HttpController::buildServerRequest(f.server, f.account, ballotLikeRequest(200));
  for (auto _ : state) {
    auto signature = MyEcCrypt::createSignatureString(text, f.key);
    benchmark::DoNotOptimize(signature);
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_BaselineRawEd25519Signature);

}  // namespace

BENCHMARK_MAIN();
