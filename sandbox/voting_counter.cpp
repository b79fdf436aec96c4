// SPDX-License-Identifier: GPL-3.0-or-later
#include "voting_counter.h"

#include <algorithm>
#include <map>
#include <set>

#include "utils/s_utils.h"

namespace zelvor::sandbox {

// Consensus-3 gives {0, 1, 2, -100}, and consensus-10 gives the eleven values 0 to 10 followed by
// -100.
std::vector<int> VotingCounter::scale(const std::string& type) {
  if (type == "yes-no-rating") return {1, 0, -100};
  // Every type starting with "multiple-choice" gets this scale, including those maxChoices reads
  // as 0, such as "multiple-choiceX".
  if (type == "single-choice" || type.starts_with("multiple-choice")) return {1, -100};
  int top = -1;
  if (type == "consensus-3") top = 2;
  if (type == "consensus-5") top = 4;
  if (type == "consensus-10") top = 10;
  if (top < 0) return {};
  std::vector<int> values;
  for (int v = 0; v <= top; ++v) values.push_back(v);
  values.push_back(-100);
  return values;
}

// -1 means no limit: check counts the 1 votes only when this is 0 or more.
int VotingCounter::maxChoices(const std::string& type) {
  if (type == "single-choice") return 1;
  const std::string prefix = "multiple-choice-";
  if (!type.starts_with("multiple-choice")) return -1;
  // "multiple-choice" without a "-" suffix gives 0, so check then refuses any vote of 1.
  if (!type.starts_with(prefix)) return 0;
  std::string rest = type.substr(prefix.size());
  if (rest == "all") return -1;
  // At most six digits keeps std::stoi in range: "multiple-choice-3" gives 3, while
  // "multiple-choice-", "-1000000" or "-3x" give 0.
  if (rest.empty() || rest.size() > 6 || rest.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(rest);
}

namespace {
// -1 stands for an absent rule (no comment_rules object, a missing key or a non-integer value), so
// callers read it as "no limit" or "no acceptance".
int ruleInt(const nlohmann::json& voting, const char* key) {
  if (!voting.contains("comment_rules") || !voting["comment_rules"].is_object()) return -1;
  const auto& rules = voting["comment_rules"];
  if (rules.contains(key) && rules[key].is_number_integer()) return rules[key].get<int>();
  return -1;
}

// Whether the rules ask for a comment on an option given this vote: every voted option under
// mandate type 1, a vote among the mandate values under type 2; only where option comments are
// taken at all (acceptance 2 or 3).
bool optionCommentRequired(const nlohmann::json& voting, int vote) {
  const int accept = ruleInt(voting, "acceptance");
  if (accept != 2 && accept != 3) return false;
  const int mandate = ruleInt(voting, "mandate_type");
  if (mandate == 1) return true;
  if (mandate != 2) return false;
  // Without a mandate_values list, no vote requires a comment.
  const auto& values = voting["comment_rules"].value("mandate_values", nlohmann::json::array());
  if (!values.is_array()) return false;
  for (const auto& v : values) {
    if (v.is_number_integer() && v.get<int>() == vote) return true;
  }
  return false;
}

// Falls back to the id when no option has it or the option has no name, so the refusal text still
// names the option.
std::string optionName(const nlohmann::json& voting, const std::string& id) {
  for (const auto& o : voting["options"]) {
    if (o.value("id", "") == id) return o.value("name", id);
  }
  return id;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "äöü" is six bytes but three
// characters.
size_t charCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}
}  // namespace

// Each check returns at the first problem, so a Checked holds at most one refusal or one failure,
// and ballot is filled only when every check passes.
VotingCounter::Checked VotingCounter::check(const nlohmann::json& voting, const Value* votes,
                                            const Value* comment) {
  Checked out;
  const std::string type = voting.value("type", "");
  const auto values = scale(type);
  // The type is checked before the shape of Votes, so an unsupported voting refuses even a
  // malformed ballot.
  if (values.empty()) {
    out.refusal =
        Refusal{RejectionCode::VoteOutOfScale, "Der Abstimmungstyp '" + type + "' wird nicht unterstützt."};
    return out;
  }
  if (!votes || !votes->isList()) {
    out.failure = "Pflichtfeld fehlt oder ist keine Liste: Votes";
    return out;
  }
  std::set<std::string> optionIds;
  // An option without an id adds "", which never matches because empty ids are rejected before the
  // lookup.
  for (const auto& o : voting["options"]) optionIds.insert(o.value("id", ""));
  const int maxLen = ruleInt(voting, "max_length");
  const int accept = ruleInt(voting, "acceptance");
  std::set<std::string> seen;
  int choices = 0;
  nlohmann::json stored = nlohmann::json::array();
  for (const Value& item : votes->asList()) {
    if (!item.isMap()) {
      out.failure = "Jeder Eintrag von Votes muss eine Map sein.";
      return out;
    }
    // An integer id is compared by its decimal text, so id 7 matches an option whose id is "7".
    const Value* idv = item.get("id");
    std::string id;
    if (idv && idv->isText())
      id = SUtils::trim(idv->asText());
    else if (idv && idv->isInt())
      id = std::to_string(idv->asInt());
    if (id.empty()) {
      out.failure = "Ein Eintrag von Votes hat keine id.";
      return out;
    }
    if (!optionIds.count(id)) {
      out.refusal =
          Refusal{RejectionCode::UnknownOption, "Die Option '" + id + "' gehört nicht zu dieser Abstimmung."};
      return out;
    }
    // A repeated option is refused with the unknown-option code and not counted twice.
    if (!seen.insert(id).second) {
      out.refusal =
          Refusal{RejectionCode::UnknownOption, "Die Option '" + id + "' wurde mehrfach abgegeben."};
      return out;
    }
    nlohmann::json entry = {{"id", id}, {"vote", nullptr}, {"comment", ""}};
    const Value* vote = item.get("vote");
    // A missing or null vote is stored as null: the option stays on the ballot without a vote.
    if (vote && !vote->isNull()) {
      if (!vote->isInt() || std::find(values.begin(), values.end(), vote->asInt()) == values.end()) {
        out.refusal =
            Refusal{RejectionCode::VoteOutOfScale, "Der Stimmwert " + vote->toString() + " für die Option '" +
                                                       id + "' liegt außerhalb der Skala dieser Abstimmung."};
        return out;
      }
      entry["vote"] = vote->asInt();
      // Only a 1 counts as a choice, and only where the type has a limit; under
      // "multiple-choice-all", the consensus types and the rating type, maxChoices is -1 and
      // nothing is counted.
      if (vote->asInt() == 1 && maxChoices(type) >= 0) ++choices;
    }
    const Value* c = item.get("comment");
    // Option comments are kept only under acceptance 2 or 3; otherwise they are dropped without a
    // refusal and stored as "".
    if (c && c->isText() && (accept == 2 || accept == 3)) {
      std::string text = SUtils::trim(c->asText());
      // Length is measured after trimming: with max_length 5, "  äöüäö " passes as five
      // characters.
      if (maxLen >= 0 && charCount(text) > static_cast<size_t>(maxLen)) {
        out.refusal =
            Refusal{RejectionCode::CommentTooLong, "Der Kommentar zur Option '" + id + "' ist länger als " +
                                                       std::to_string(maxLen) + " Zeichen."};
        return out;
      }
      entry["comment"] = text;
    }
    stored.push_back(entry);
  }
  int most = maxChoices(type);
  // The limit is applied once all entries are read: three 1s under "multiple-choice-2" give
  // choices 3 > 2 and a refusal.
  if (most >= 0 && choices > most) {
    out.refusal = Refusal{RejectionCode::TooManyChoices, "Es wurden " + std::to_string(choices) +
                                                             " Optionen gewählt, erlaubt sind höchstens " +
                                                             std::to_string(most) + "."};
    return out;
  }
  std::string votingComment;
  // The comment for the whole voting is taken only under acceptance 1 or 3, and it shares
  // max_length with the option comments.
  if (comment && comment->isText() && (accept == 1 || accept == 3)) {
    votingComment = SUtils::trim(comment->asText());
    if (maxLen >= 0 && charCount(votingComment) > static_cast<size_t>(maxLen)) {
      out.refusal = Refusal{RejectionCode::CommentTooLong,
                            "Der Kommentar ist länger als " + std::to_string(maxLen) + " Zeichen."};
      return out;
    }
  }
  // The client sends a mandatory comment even when it is empty; the server holds the rule.
  for (const auto& entry : stored) {
    // Only entries with a vote and an empty comment can lack a required comment, and entries with
    // a null vote never need one. Under acceptance outside 2 or 3, optionCommentRequired is false,
    // so comments dropped there never trigger this.
    if (!entry["vote"].is_number_integer() || !entry["comment"].get<std::string>().empty()) continue;
    const std::string id = entry["id"].get<std::string>();
    if (!optionCommentRequired(voting, entry["vote"].get<int>())) continue;
    out.refusal = Refusal{RejectionCode::CommentMissing,
                          "Zur Option „" + optionName(voting, id) + "“ fehlt der verlangte Kommentar."};
    return out;
  }
  out.ballot = {{"votes", stored}, {"comment", votingComment}};
  return out;
}

// Every ballot raises participants, invalid ones included; only ballots with at least one integer
// vote add to the counts.
nlohmann::json VotingCounter::count(const nlohmann::json& voting, const nlohmann::json& ballots) {
  const auto values = scale(voting.value("type", ""));
  int participants = 0;
  int invalid = 0;
  std::map<std::string, std::map<int, int>> counts;
  for (const auto& [pid, ballot] : ballots.items()) {
    ++participants;
    bool any = false;
    for (const auto& v : ballot["votes"]) {
      if (v["vote"].is_number_integer()) any = true;
    }
    // A ballot with no entries, or with every vote null, is invalid and adds nothing to the option
    // counts.
    if (!any) {
      ++invalid;
      continue;
    }
    for (const auto& v : ballot["votes"]) {
      if (v["vote"].is_number_integer()) ++counts[v["id"].get<std::string>()][v["vote"].get<int>()];
    }
  }
  nlohmann::json options = nlohmann::json::array();
  for (const auto& o : voting["options"]) {
    std::string id = o.value("id", "");
    nlohmann::json pairs = nlohmann::json::array();
    // Pairs follow the scale order, and counts[id][value] yields 0 for a value nobody chose;
    // counts under ids that are not options of the voting are left out.
    for (int value : values) pairs.push_back({value, counts[id][value]});
    options.push_back({{"id", id}, {"votes", pairs}});
  }
  return {{"participants", participants}, {"invalid", invalid}, {"options", options}};
}

std::string VotingCounter::voteKey(int vote) {
  return "vote:" + std::to_string(vote);
}

Value::Map VotingCounter::resultRecord(const nlohmann::json& stored) {
  Value::Map record;
  // Missing fields read as 0, and a missing options list gives an empty options map.
  record.set("participants", stored.value("participants", 0));
  record.set("invalid", stored.value("invalid", 0));
  Value::Map options;
  if (stored.contains("options")) {
    for (const auto& o : stored["options"]) {
      // A vote key is "vote:<value>": a text under any YAML reading, where a bare "0" or
      // "-100" would read as a number (and "<digits>:<digits>" as a base-60 one). Readers take
      // the value after the last ":".
      const std::string id = o.value("id", "");
      Value::Map votes;
      // pair[0] is the scale value and pair[1] its count, as count writes them: [-100, 3] becomes
      // "vote:-100": 3.
      for (const auto& pair : o["votes"]) votes.set(voteKey(pair[0].get<int>()), pair[1].get<int>());
      options.set(id, votes);
    }
  }
  record.set("options", options);
  return record;
}

}  // namespace zelvor::sandbox
