// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/voting.h"

#include <algorithm>

#include "objects/record_reader.h"
#include "objects/voting_type.h"
#include "utils/log.h"
#include "utils/s_utils.h"

namespace zelvor {

std::shared_ptr<Voting> Voting::fromMap(const Value& map, std::string* error) {
  RecordReader r(map, "Voting");
  // A record that is no map fails here; the readers below then return their defaults, and the
  // failure surfaces at passOn.
  r.requireMap();
  auto voting = std::make_shared<Voting>();
  voting->id = r.text("id", "");
  voting->title = r.textOf("title", "n.a");
  voting->status = r.textOf("status", "n.a");
  // Client data is parsed only while no error has been recorded; an absent key is passed as a null
  // Value, so ClientData::fromYaml decides what a missing block gives.
  if (r.ok()) {
    const Value* clientData = r.raw("client_data");
    std::string why;
    if (auto data = ClientData::fromYaml(clientData ? *clientData : Value(), &why))
      voting->clientData = std::move(*data);
    else
      r.fail("Voting: " + why);
  }
  // A bad option is logged and dropped without failing the voting, unlike a bad result or bad
  // comment rules.
  if (const Value::List* options = r.list("options")) {
    voting->options.reserve(options->size());
    for (const Value& item : *options) {
      std::string why;
      if (auto option = VotingOption::fromMap(item, &why))
        voting->options.push_back(std::move(*option));
      else
        Log::e(tag, "Voting fromMap -> create votingOptions -> error: " + why);
    }
  }
  if (const Value* result = r.map("voting_result")) {
    std::string why;
    if (auto read = VotingResult::fromMap(*result, &why))
      voting->votingResult = std::move(*read);
    else
      r.fail(why);
  }
  if (const Value* rules = r.raw("comment_rules")) {
    std::string why;
    if (auto read = CommentRules::fromMap(*rules, &why)) {
      voting->commentRules = std::move(*read);
      const int64_t acceptance = voting->commentRules->acceptance;
      // This needs options already read, since the per-option boxes are set on them: acceptance 1
      // gives only the voting box, 2 only option boxes, 3 both; mandateType 1 makes each option
      // box requested and open, e.g. acceptance 3 with mandateType 1 gives a closed voting box and
      // open, requested option boxes.
      if (acceptance == 1 || acceptance == 3) voting->votingComment = VotingComment{};
      if (acceptance == 2 || acceptance == 3) {
        const bool mandated = voting->commentRules->mandateType == 1;
        for (auto& option : voting->options) option.comment = VotingComment{"", mandated, mandated};
      }
    } else {
      r.fail(why);
    }
  }
  voting->periodEnd = r.date("period_end");
  voting->type = r.textOf("type", "n.a");
  // Read and not kept.
  r.textOf("name", "");
  r.textOf("created_by", "");
  r.textOf("modified_by", "");
  r.date("period_start");
  r.date("created_on");
  r.date("modified_on");
  // Fails when any reader above recorded an error; the voting built so far is discarded.
  if (!r.passOn(tag, error)) return nullptr;
  return voting;
}

std::vector<std::shared_ptr<Voting>> Voting::listFromValue(const Value* list, std::string_view loc) {
  std::vector<std::shared_ptr<Voting>> votings;
  if (!list || list->isNull()) return votings;
  if (!list->isList()) {
    Log::w(tag, std::string(loc) + "; the votings are not a list => no votings");
    return votings;
  }
  votings.reserve(list->asList().size());
  // index counts skipped items too, so the logged number is the item's position in the received
  // list.
  size_t index = 0;
  for (const Value& item : list->asList()) {
    std::string why;
    if (auto voting = fromMap(item, &why))
      votings.push_back(std::move(voting));
    else
      Log::e(tag, std::string(loc) + " -> Voting fromMap -> error in item " + std::to_string(index) + ": " +
                      why + " => skipped");
    ++index;
  }
  return votings;
}

// Identity is tried first, so a reference into options wins even when ids repeat; a copy from
// elsewhere falls back to the first option with the same id.
VotingOption* Voting::ownOption(const VotingOption& option) {
  for (auto& own : options)
    if (&own == &option) return &own;
  for (auto& own : options)
    if (own.id == option.id) return &own;
  return nullptr;
}

void Voting::setVoteSingle(const VotingOption& option) {
  VotingOption* target = ownOption(option);
  // All votes are cleared even when no matching option is found, which leaves the voting with no
  // vote at all.
  for (auto& own : options) own.vote.reset();
  if (target) target->vote = 1;
}

bool Voting::setVoteMulti(const VotingOption& option, bool selected) {
  if (selected) {
    int64_t votes = 0;
    // An empty optional compares unequal to 1, so options without a vote are not counted.
    for (const auto& own : options)
      if (own.vote == 1) ++votes;
    Log::d(tag, "setVoteMulti; selected: true; votes: " + std::to_string(votes) + ";");
    // With a limit of 3 and three options already at 1, selecting is refused, even when the given
    // option is itself one of the three.
    if (votes >= VotingType::getMultipleChoiceCountFromType(type)) return false;
    VotingOption* target = ownOption(option);
    if (!target) return false;
    target->vote = 1;
    return true;
  }
  // Deselecting matches by id only and returns true even when no option has that id.
  for (auto& own : options) {
    if (own.id == option.id) {
      own.vote.reset();
      break;
    }
  }
  return true;
}

Value::Map Voting::votingOptionToMap(const VotingOption& option) const {
  Value::Map entry;
  entry.append("id", Value(option.id));
  // A missing vote is sent as a null value, so the key is always present.
  entry.append("vote", option.vote ? Value(static_cast<long long>(*option.vote)) : Value());
  if (commentRules && (commentRules->acceptance == 2 || commentRules->acceptance == 3)) {
    // A closed or missing box sends "", so "comment" is present in every entry whenever the rules
    // accept option comments.
    const bool open = option.comment && option.comment->open;
    entry.append("comment", Value(open ? SUtils::trim(option.comment->text) : std::string()));
  }
  return entry;
}

std::optional<std::string> Voting::ballotVotingComment() const {
  if (!commentRules || !(commentRules->acceptance == 1 || commentRules->acceptance == 3)) return std::nullopt;
  if (!votingComment || !votingComment->open) return std::nullopt;
  return SUtils::trim(votingComment->text);
}

VotingStatusIcon Voting::statusIcon() const {
  using S = VotingStatusIcon::Symbol;
  using C = VotingStatusIcon::Colour;
  if (status == "open") return {S::StopCircleOutlined, C::Red, 1.0};
  if (status == "closed") return {S::CheckCircleOutlined, C::Green, 1.0};
  if (status == "finished") return {S::BarChartOutlined, C::Black, 0.54};
  if (status == "idle") return {S::PlayCircleFilled, C::Black, 0.45};
  // Any status other than the four known ones, including "n.a", gets this icon.
  return {S::DeviceUnknown, C::Black, 0.45};
}

void Voting::keepInputOf(const Voting& older) {
  // Acts only when both copies have a box; requested comes from the fresh copy's rules, so a
  // comment the new rules ask for is opened even if the old box was closed.
  auto takeComment = [](std::optional<VotingComment>& fresh, const std::optional<VotingComment>& old) {
    if (!fresh || !old) return;
    fresh->text = old->text;
    fresh->open = old->open || fresh->requested;
  };
  // Options that only the voting's details carried are not in a list refresh: keep them.
  if (options.empty()) options = older.options;
  for (auto& option : options) {
    auto it = std::find_if(older.options.begin(), older.options.end(),
                           [&](const VotingOption& o) { return o.id == option.id; });
    // An option the older copy lacks keeps the state fromMap gave it.
    if (it == older.options.end()) continue;
    option.vote = it->vote;
    takeComment(option.comment, it->comment);
  }
  // The voting comment is carried over by the same rule as the option comments.
  takeComment(votingComment, older.votingComment);
}

}  // namespace zelvor
