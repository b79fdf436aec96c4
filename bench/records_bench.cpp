// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a voting-list reply of 1,000 votings with 10 options each into records, beside
// libyaml parsing the same text into nothing (the floor that any reader of the text pays).
#include <benchmark/benchmark.h>
#include <yaml.h>

#include <string>

#include "objects/voting_event.h"
#include "utils/log.h"
#include "utils/yaml/yaml_converter.h"

namespace {

std::string votingListReply() {
  std::string text = "Votings:\n";
  for (int v = 0; v < 1000; ++v) {
    const std::string id = "voting-" + std::to_string(v);
    text += "  - id: " + id + "\n";
    text += "    title: Abstimmung Nummer " + std::to_string(v) + "\n";
    text += "    status: " + std::string(v % 2 ? "open" : "finished") + "\n";
    text += "    type: consensus-5\n";
    text += "    period_end: 2024-03-05T14:07:00+01:00\n";
    text += "    client_data: \"description: Beschreibung\\nshort-description: Kurz\"\n";
    text += "    comment_rules: {acceptance: 3, max_length: 300, mandate_type: 2, mandate_values: [4, 5]}\n";
    text += "    options:\n";
    for (int o = 0; o < 10; ++o)
      text += "      - {id: '" + std::to_string(v * 10 + o) + "', name: Option " + std::to_string(o) + "}\n";
    text += "    voting_result:\n      participants: 40\n      invalid: 1\n      options:\n";
    for (int o = 0; o < 10; ++o)
      text += "        'opt:" + std::to_string(v * 10 + o) +
              "': {'vote:0': 10, 'vote:2': 5, 'vote:4': 3, 'vote:-100': 2}\n";
  }
  return text;
}

const std::string& reply() {
  static const std::string text = votingListReply();
  return text;
}

void quietLog() {
  static const bool done = [] {
    zelvor::Log::setSink([](zelvor::Log::Level, const std::string&) {});
    zelvor::Log::setDebugEnabled(false);  // as a build without debug output runs
    return true;
  }();
  (void)done;
}

// Baseline: libyaml's parser walks every event of the text and builds nothing.
void BM_LibyamlParseOnly(benchmark::State& state) {
  const std::string& text = reply();
  for (auto _ : state) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    size_t events = 0;
    bool done = false;
    while (!done) {
      yaml_event_t event;
      if (!yaml_parser_parse(&parser, &event)) break;
      done = event.type == YAML_STREAM_END_EVENT;
      yaml_event_delete(&event);
      ++events;
    }
    yaml_parser_delete(&parser);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LibyamlParseOnly)->Unit(benchmark::kMillisecond);

// The whole reading: text -> map -> 1,000 votings with options, results and comment boxes.
void BM_VotingListReplyToRecords(benchmark::State& state) {
  quietLog();
  const std::string& text = reply();
  for (auto _ : state) {
    zelvor::VotingEvent event("e");
    event.applyVotingListReply(zelvor::YamlConverter::toMap(text));
    benchmark::DoNotOptimize(event.votings.data());
    if (event.votings.size() != 1000) state.SkipWithError("not every voting was read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_VotingListReplyToRecords)->Unit(benchmark::kMillisecond);

// The record reading alone, from an already converted map.
void BM_VotingListMapToRecords(benchmark::State& state) {
  quietLog();
  const zelvor::Value::Map map = zelvor::YamlConverter::toMap(reply());
  for (auto _ : state) {
    zelvor::VotingEvent event("e");
    event.applyVotingListReply(map);
    benchmark::DoNotOptimize(event.votings.data());
  }
}
BENCHMARK(BM_VotingListMapToRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
