// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_data.h"

#include <algorithm>
#include <climits>
#include <ctime>

#include "admin_verbs.h"
#include "key_service.h"
#include "lot_codes.h"
#include "sandbox_records.h"
#include "utils/date_time.h"
#include "utils/log.h"
#include "utils/s_util_date.h"
#include "utils/s_utils.h"
#include "utils/value/value.h"
#include "utils/yaml/yaml_writer.h"
#include "voting_counter.h"

namespace zelvor::sandbox {

namespace {
// The local date `days` from today at the given time, in the message date form.
std::string dateIn(int days, int hour, int minute = 0) {
  // Moves whole days of 86400 seconds from now; only the calendar day of the result is used. For
  // example, days = -2 picks the day before yesterday.
  std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
  // localtime_r is the reentrant POSIX form of localtime; it fills tm in place instead of using a
  // shared static buffer.
  localtime_r(&t, &tm);
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. The time of day is
  // replaced by hour:minute:00.
  auto dt = DateTime::local(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, hour, minute, 0);
  // When DateTime::local yields nothing, the current moment stands in, so a date string is still
  // returned.
  return dt ? SUtilDate::convertToMessageDate(*dt) : SUtilDate::convertToMessageDate(DateTime::now());
}

// Builds the YAML text kept as a client_data string. data-rev is fixed at 1. The link pair and
// voting-sort-order appear only when given, and link-name is a fixed German label.
std::string clientData(const std::string& description, const std::string& shortDescription,
                       const std::string& link = "", const Value::List& sortOrder = {}) {
  Value::Map m;
  m.set("data-rev", 1);
  m.set("description", description);
  m.set("short-description", shortDescription);
  if (!link.empty()) {
    m.set("link-url", link);
    m.set("link-name", "Mehr erfahren");
  }
  if (!sortOrder.empty()) m.set("voting-sort-order", sortOrder);
  // The YAML writer's output is trimmed of surrounding whitespace before it is stored.
  return SUtils::trim(YamlWriter::write(m));
}

nlohmann::json option(const std::string& id, const std::string& name, const std::string& description = "") {
  // An option without a description gets an empty client_data string. One with a description gets
  // YAML whose short description is empty.
  return {
      {"id", id}, {"name", name}, {"client_data", description.empty() ? "" : clientData(description, "")}};
}

// Builds a comment_rules object; the four numbers are passed through unchanged, and mandate_values
// defaults to an empty array.
nlohmann::json rules(int acceptance, int maxLength, int mandateType, std::vector<int> mandateValues = {}) {
  return {{"acceptance", acceptance},
          {"max_length", maxLength},
          {"mandate_type", mandateType},
          {"mandate_values", mandateValues}};
}

nlohmann::json voting(const std::string& id, const std::string& eventId, const std::string& title,
                      const std::string& type, const std::string& status, const std::string& description,
                      const std::string& shortDescription, nlohmann::json options, int endDays) {
  // The title fills both "title" and "name". The period starts two days ago at 18:00 and ends
  // endDays from today at 22:00; the voting was created twenty days ago at 9:30.
  return {{"id", id},
          {"event_id", eventId},
          {"title", title},
          {"name", title},
          {"type", type},
          {"status", status},
          {"client_data", clientData(description, shortDescription)},
          {"options", std::move(options)},
          {"period_start", dateIn(-2, 18)},
          {"period_end", dateIn(endDays, 22)},
          {"created_on", dateIn(-20, 9, 30)}};
}

// A shared short description used by every voting of the mv-2025 and mv-2024 events.
const std::string kLongShort =
    "Bitte lies Dir die Unterlagen in Ruhe durch, bevor Du abstimmst. Die Abstimmung ist bis zum Ende des "
    "Abstimmungszeitraums geöffnet; bis dahin kannst Du Deinen Stimmzettel jederzeit ändern, es zählt immer "
    "die "
    "zuletzt abgegebene Fassung. Fragen beantwortet der Vorstand gern per E-Mail oder in der Sprechstunde am "
    "Donnerstagabend im Vereinsheim.";

// A voting that ran `endedDaysAgo` days ago and is over.
nlohmann::json pastVoting(const std::string& id, const std::string& eventId, const std::string& title,
                          const std::string& type, const std::string& status, const std::string& description,
                          const std::string& shortDescription, nlohmann::json options, int endedDaysAgo) {
  // Built by voting() with its end moved back by endedDaysAgo; start and creation are then
  // overwritten to lie before that end.
  auto v = voting(id, eventId, title, type, status, description, shortDescription, std::move(options),
                  -endedDaysAgo);
  // With endedDaysAgo = 180: start 194 days ago at 18:00, end 180 days ago at 22:00, creation 210
  // days ago at 9:30.
  v["period_start"] = dateIn(-endedDaysAgo - 14, 18);
  v["created_on"] = dateIn(-endedDaysAgo - 30, 9, 30);
  return v;
}

// Stored ballots of earlier participants: one row per ballot, one value per option (kNoVote:
// the option left empty).
constexpr int kNoVote = INT_MIN;
void addBallots(nlohmann::json& state, const std::string& votingId, const std::vector<std::string>& optionIds,
                const std::vector<std::vector<int>>& rows, const std::string& participantPrefix) {
  // Row numbers start at 1 for each call, so the keys are prefix+"1", prefix+"2" and so on.
  // Votings sharing a prefix reuse the same participant ids, but their ballots are kept apart by
  // voting id.
  int n = 0;
  for (const auto& row : rows) {
    nlohmann::json votes = nlohmann::json::array();
    // Stops at the shorter of options and row. Extra row values are ignored, and options beyond
    // the row get no vote entry.
    for (size_t i = 0; i < optionIds.size() && i < row.size(); ++i) {
      // kNoVote becomes JSON null. Every other value, including -100, is stored as the number
      // given.
      nlohmann::json vote = row[i] == kNoVote ? nlohmann::json(nullptr) : nlohmann::json(row[i]);
      votes.push_back({{"id", optionIds[i]}, {"vote", vote}, {"comment", ""}});
    }
    // Assigning by key replaces any ballot already stored under that participant id for this
    // voting.
    state["ballots"][votingId][participantPrefix + std::to_string(++n)] = {{"votes", votes}, {"comment", ""}};
  }
}

bool hasId(const nlohmann::json& list, const std::string& id) {
  // A list that is absent (null) or not an array holds nothing.
  if (!list.is_array()) return false;
  for (const auto& item : list) {
    // value("id", "") gives "" for an item without an id, so such an item matches a search for "".
    if (item.is_object() && item.value("id", "") == id) return true;
  }
  return false;
}

// Appends the items whose id the list does not hold yet; the ids appended.
std::vector<std::string> addMissing(nlohmann::json& list, const nlohmann::json& items) {
  std::vector<std::string> added;
  // A list that is missing (operator[] on the state creates it as null) or of another type starts
  // over as an empty array.
  if (!list.is_array()) list = nlohmann::json::array();
  for (const auto& item : items) {
    const std::string id = item.value("id", "");
    // Items already present by id are kept as they are, not updated. An id repeated within items
    // is added only once, since the first copy is pushed before the second is checked.
    if (hasId(list, id)) continue;
    list.push_back(item);
    // Only the ids appended here are returned. Callers use them to add ballots and counts only for
    // newly added votings.
    added.push_back(id);
  }
  return added;
}

// The content of version 2 (see demo_data.h), added where missing.
bool addVersion2(nlohmann::json& state) {
  const std::string mv24 = "mv-2024";
  const std::string vw = "vertreterwahl-2025";
  const std::string onJhv = "ortsverein-nord/jahreshauptversammlung-2025";
  const std::string onVw = "ortsverein-nord/vorstandswahl-2025";
  // The shared character list of the three events added below; a code built from it uses these
  // characters only.
  const char* plainChars = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  // Later steps write ballots into state["ballots"], so the three maps are made objects first. A
  // map that is already an object is left untouched.
  for (const char* key : {"ballots", "lot_codes", "participants"}) {
    if (!state.contains(key) || !state[key].is_object()) state[key] = nlohmann::json::object();
  }

  // The group for the two Ortsverein events is added unless a group with that id already exists.
  addMissing(state["groups"],
             nlohmann::json::array({{{"id", "ortsverein-nord"},
                                     {"name", "Heimat- und Wanderverein Talheim – Ortsverein Nord"}}}));

  // Four events: a past one (180 days ago) and three upcoming ones, each with its own
  // lot_code_rules. An event whose id already exists keeps its stored form.
  addMissing(
      state["events"],
      nlohmann::json::array({
          {{"id", mv24},
           {"group_id", "tsv-birkenau"},
           {"name", "Ordentliche Mitgliederversammlung 2024"},
           {"date", dateIn(-180, 19, 30)},
           {"created_by", "Vorstand TSV Birkenau"},
           {"estimated_turnout", 210},
           {"lot_code_rules",
            {{"char_list", "ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789"},
             {"crc_length", 1},
             {"pattern", "####-####-####-####"},
             {"final_length", 16},
             {"group_length", 4},
             {"group_separator", "-"}}},
           {"client_data",
            clientData("## Mitgliederversammlung 2024\n"
                       "Die Versammlung des vergangenen Jahres ist beendet. Alle Abstimmungen sind "
                       "abgeschlossen; die Ergebnisse kannst Du hier nachlesen.",
                       "Rückblick: Entlastung für 2023, Satzungsänderung zu Online-Versammlungen und die "
                       "Verteilung der Hallenzeiten.")}},
          {{"id", vw},
           {"group_id", "wg-lindenpark"},
           {"name", "Wahl der Vertreterversammlung 2025"},
           {"date", dateIn(28, 18)},
           {"created_by", "Wahlvorstand"},
           {"estimated_turnout", 120},
           // No pattern: the codes come by letter as plain groups of characters without check
           // digits.
           {"lot_code_rules",
            {{"char_list", plainChars},
             {"crc_length", 0},
             {"final_length", 12},
             {"group_length", 4},
             {"group_separator", "-"}}},
           {"client_data",
            clientData(
                "## Vertreterwahl\n"
                "Der Wahlvorstand hat Dir den Teilnahmecode **per Brief** geschickt. Gib ihn so ein, wie "
                "er im Brief steht; die Bindestriche kannst Du auch weglassen.",
                "Die Mitglieder wählen ihre Vertreterinnen und Vertreter für die Häuser A bis C und "
                "stimmen über die neue Wahlordnung ab.")}},
          {{"id", onJhv},
           {"group_id", "ortsverein-nord"},
           {"name", "Jahreshauptversammlung 2025"},
           {"date", dateIn(12, 19)},
           {"created_by", "Vorstand Ortsverein Nord"},
           {"estimated_turnout", 45},
           {"lot_code_rules",
            {{"char_list", plainChars},
             {"crc_length", 1},
             {"pattern", "####-####-####"},
             {"final_length", 12},
             {"group_length", 4},
             {"group_separator", "-"}}},
           {"client_data",
            clientData("## Jahreshauptversammlung\n"
                       "Liebe Wanderfreundinnen und Wanderfreunde, die Jahreshauptversammlung findet in "
                       "diesem Jahr **online** statt.",
                       "Entlastung des Vorstands und das Ziel der großen Wanderfahrt 2026.")}},
          {{"id", onVw},
           {"group_id", "ortsverein-nord"},
           {"name", "Vorstandswahl 2025"},
           {"date", dateIn(12, 20, 30)},
           {"created_by", "Wahlleitung Ortsverein Nord"},
           {"estimated_turnout", 45},
           {"lot_code_rules",
            {{"char_list", plainChars},
             {"crc_length", 2},
             {"pattern", "#####-#####"},
             {"final_length", 10},
             {"group_length", 5},
             {"group_separator", "-"}}},
           {"client_data",
            clientData("## Vorstandswahl\n"
                       "Gewählt werden die oder der Vorsitzende und zwei Beisitzende. Der Teilnahmecode für "
                       "die Wahl ist ein anderer als der für die Versammlung.",
                       "Wahl des Vorstands des Ortsvereins Nord für die nächsten zwei Jahre.")}},
      }));

  // Taken by reference; addMissing turns a missing entry into an array in place.
  auto& votings = state["votings"];
  // Built apart from the list so that comment_rules can be set before it is appended.
  auto entlastung24 = pastVoting(
      "mv24-entlastung", mv24, "Entlastung des Vorstands für 2023", "yes-no-rating", "finished",
      "## Entlastung\nDie Kassenprüfer haben den Kassenbericht 2023 ohne Beanstandung geprüft.", kLongShort,
      nlohmann::json::array({option("mv24-entlastung-o1", "Entlastung des Vorstands")}), 180);
  entlastung24["comment_rules"] = rules(1, 500, 1);
  // added lists only the votings appended now; the ballot blocks below depend on it.
  const auto added = addMissing(
      votings,
      nlohmann::json::array(
          {entlastung24,
           pastVoting(
               "mv24-satzung", mv24, "Satzungsänderung: Online-Versammlungen", "single-choice", "finished",
               "## Satzung\nSoll die Satzung Mitgliederversammlungen auch online erlauben?", kLongShort,
               nlohmann::json::array({option("mv24-sa-o1", "Online-Versammlungen zulassen"),
                                      option("mv24-sa-o2", "Nur Versammlungen vor Ort")}),
               180),
           pastVoting("mv24-hallenzeiten", mv24, "Verteilung der Hallenzeiten", "consensus-3", "closed",
                      "## Hallenzeiten\nWie groß ist Dein Widerstand gegen die Vorschläge?", kLongShort,
                      nlohmann::json::array({option("mv24-hz-o1", "Jugend zuerst am Nachmittag"),
                                             option("mv24-hz-o2", "Feste Zeiten je Abteilung")}),
                      178),
           voting("vw25-haus-ab", vw, "Vertretung für Haus A und B", "single-choice", "open",
                  "## Haus A und B\nGewählt ist, wer die meisten Stimmen erhält.",
                  "Drei Mitglieder kandidieren für die Häuser A und B.",
                  nlohmann::json::array({option("vw25-ab-o1", "Claudia Petersen"),
                                         option("vw25-ab-o2", "Serkan Yıldız"),
                                         option("vw25-ab-o3", "Hannelore Fink")}),
                  28),
           voting("vw25-haus-c", vw, "Vertretung für Haus C", "single-choice", "open",
                  "## Haus C\nGewählt ist, wer die meisten Stimmen erhält.",
                  "Zwei Mitglieder kandidieren für Haus C.",
                  nlohmann::json::array(
                      {option("vw25-c-o1", "Bernd Ostermann"), option("vw25-c-o2", "Jana Kowalski")}),
                  28),
           voting("vw25-wahlordnung", vw, "Neue Wahlordnung", "yes-no-rating", "open",
                  "## Wahlordnung\nDie neue Wahlordnung erlaubt die Wahl der Vertreter online.",
                  "Stimmst Du der neuen Wahlordnung zu?",
                  nlohmann::json::array({option("vw25-wo-o1", "Zustimmung zur neuen Wahlordnung")}), 28),
           voting("on25-jhv-entlastung", onJhv, "Entlastung des Vorstands", "yes-no-rating", "open",
                  "## Entlastung\nDer Kassenbericht liegt in der Geschäftsstelle aus.",
                  "Soll der Vorstand für 2024 entlastet werden?",
                  nlohmann::json::array({option("on25-jhv-en-o1", "Entlastung des Vorstands")}), 12),
           voting("on25-jhv-wanderfahrt", onJhv, "Ziel der Wanderfahrt 2026", "single-choice", "open",
                  "## Wanderfahrt\nDie große Wanderfahrt dauert vier Tage.", "Drei Ziele stehen zur Wahl.",
                  nlohmann::json::array({option("on25-jhv-wf-o1", "Schwarzwald"),
                                         option("on25-jhv-wf-o2", "Pfälzerwald"),
                                         option("on25-jhv-wf-o3", "Schwäbische Alb")}),
                  12),
           voting("on25-vw-vorsitz", onVw, "Wahl der oder des Vorsitzenden", "single-choice", "open",
                  "## Vorsitz\nGewählt ist, wer die meisten Stimmen erhält.", "Zwei Mitglieder kandidieren.",
                  nlohmann::json::array(
                      {option("on25-vw-vo-o1", "Gisela Hartmann"), option("on25-vw-vo-o2", "Uwe Reinhardt")}),
                  12),
           voting("on25-vw-beisitz", onVw, "Wahl der Beisitzenden (zwei Stimmen)", "multiple-choice-2",
                  "open", "## Beisitz\nDu hast **zwei** Stimmen.",
                  "Drei Mitglieder kandidieren für zwei Plätze.",
                  nlohmann::json::array({option("on25-vw-bs-o1", "Karin Lutz"),
                                         option("on25-vw-bs-o2", "Ömer Şahin"),
                                         option("on25-vw-bs-o3", "Frank Weber")}),
                  12)}));

  // The ended votings of 2024 are counted from the ballots of that meeting (only when they
  // were added now: a voting kept from before keeps its ballots and result).
  const auto wasAdded = [&added](const std::string& id) {
    // True when the id was appended by the addMissing call above.
    return std::find(added.begin(), added.end(), id) != added.end();
  };
  std::string error;
  // Six ballots, demo-mitglied-2024-1 to -6, one value each on the single option; setStatusInto
  // then counts them into the result.
  if (wasAdded("mv24-entlastung")) {
    addBallots(state, "mv24-entlastung", {"mv24-entlastung-o1"}, {{1}, {1}, {1}, {0}, {1}, {-100}},
               "demo-mitglied-2024-");
    // A failed count ends the upgrade with false. The error text is not passed on, and the content
    // added so far stays in state.
    if (!AdminVerbs::setStatusInto(state, "mv24-entlastung", "finished", &error)) return false;
  }
  if (wasAdded("mv24-satzung")) {
    // Five ballots, each with a value on one option and null on the other.
    addBallots(state, "mv24-satzung", {"mv24-sa-o1", "mv24-sa-o2"},
               {{1, kNoVote}, {1, kNoVote}, {kNoVote, 1}, {1, kNoVote}, {-100, kNoVote}},
               "demo-mitglied-2024-");
    if (!AdminVerbs::setStatusInto(state, "mv24-satzung", "finished", &error)) return false;
  }
  if (wasAdded("mv24-hallenzeiten")) {
    // Four ballots with values 0 to 2 on both options, for a consensus-3 voting left at status
    // "closed".
    addBallots(state, "mv24-hallenzeiten", {"mv24-hz-o1", "mv24-hz-o2"}, {{0, 2}, {1, 1}, {2, 0}, {0, 1}},
               "demo-mitglied-2024-");
    if (!AdminVerbs::setStatusInto(state, "mv24-hallenzeiten", "closed", &error)) return false;
  }
  return true;
}

// The content of version 3 (see demo_data.h), added where missing.
bool addVersion3(nlohmann::json& state) {
  // The id of the one event this version adds; every voting below belongs to it.
  const std::string amv = "amv-2025";
  // Ensures ballots, lot_codes and participants are objects, as in addVersion2, since this step
  // also runs alone for states already at version 2.
  for (const char* key : {"ballots", "lot_codes", "participants"}) {
    if (!state.contains(key) || !state[key].is_object()) state[key] = nlohmann::json::object();
  }
  // The voting-sort-order of the event: all eleven voting ids added below, in the order given.
  Value::List order{"amv25-hallenbau",     "amv25-ehrenrat",  "amv25-vereinsfarben",
                    "amv25-prioritaeten",  "amv25-protokoll", "amv25-versammlungsleitung",
                    "amv25-beisitz",       "amv25-kurse",     "amv25-trainingszeiten",
                    "amv25-jahresbeitrag", "amv25-rasenplatz"};
  // Passing "" as the link omits the link fields, so only the sort order is added to the
  // client_data.
  addMissing(state["events"],
             nlohmann::json::array({
                 {{"id", amv},
                  {"group_id", "tsv-birkenau"},
                  {"name", "Außerordentliche Mitgliederversammlung 2025"},
                  {"date", dateIn(5, 19)},
                  {"created_by", "Vorstand TSV Birkenau"},
                  {"estimated_turnout", 180},
                  {"lot_code_rules",
                   {{"char_list", "ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789"},
                    {"crc_length", 1},
                    {"pattern", "####-####-####-####"},
                    {"final_length", 16},
                    {"group_length", 4},
                    {"group_separator", "-"}}},
                  {"client_data",
                   clientData("## Außerordentliche Mitgliederversammlung\n"
                              "Die Versammlung zum Neubau der Sporthalle läuft **in zwei Teilen**: Über die "
                              "Formalien und Wahlen des ersten Abends ist schon abgestimmt, die Ergebnisse "
                              "stehen bei den beendeten Abstimmungen. Die Abstimmungen zum Hallenbau sind "
                              "geöffnet.",
                              "Neubau der Sporthalle: Finanzierung, Ehrenrat, Vereinsfarben und die "
                              "Ergebnisse des ersten Versammlungsabends.",
                              "", order)}},
             }));

  // Numbers the options from 1 onward, for example "amv25-hb-o" with three names gives amv25-hb-o1
  // to amv25-hb-o3, none with a description.
  const auto opts = [](const std::string& prefix, const std::vector<std::string>& names) {
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < names.size(); ++i)
      list.push_back(option(prefix + std::to_string(i + 1), names[i]));
    return list;
  };
  // Every ended voting of this event closed two days ago: start 16 days ago, creation 32 days ago,
  // with a shared short description.
  const auto ended = [&](const std::string& id, const std::string& title, const std::string& type,
                         const std::string& status, const std::string& description, nlohmann::json options) {
    return pastVoting(id, amv, title, type, status, description,
                      "Diese Abstimmung des ersten Versammlungsabends ist ausgezählt.", std::move(options),
                      2);
  };

  // Open: comments the rules require (a resistance of 9 or 10 must be explained; every chosen
  // candidate gets a word), at most 120 or 200 characters.
  auto hallenbau = voting(
      "amv25-hallenbau", amv, "Finanzierung des Hallenneubaus", "consensus-10", "open",
      "## Finanzierung\nWie groß ist Dein Widerstand gegen die Wege der Finanzierung? Wer 9 oder 10 "
      "gibt, begründet das bitte in einem Kommentar (höchstens 120 Zeichen).",
      "Drei Wege, den Neubau zu bezahlen.",
      opts("amv25-hb-o", {"Kredit über 20 Jahre", "Sonderumlage der Mitglieder", "Förderprogramm abwarten"}),
      5);
  // max_length 120 and mandate_values {9, 10} are the comment length and votes named in the
  // comment above; the other two numbers are stored as given.
  hallenbau["comment_rules"] = rules(3, 120, 2, {9, 10});
  auto ehrenrat =
      voting("amv25-ehrenrat", amv, "Wahl des Ehrenrats (drei Stimmen)", "multiple-choice-3", "open",
             "## Ehrenrat\nDu hast **drei** Stimmen. Schreib zu jeder Stimme kurz, warum.",
             "Vier Mitglieder kandidieren für drei Plätze.",
             opts("amv25-er-o", {"Gerda Vollmer", "Ahmet Kaya", "Rita Scholz", "Bernd Lang"}), 5);
  // Up to 200 characters per comment, with no mandate values.
  ehrenrat["comment_rules"] = rules(2, 200, 1);
  // Its options come only with the voting's details.
  auto farben = voting("amv25-vereinsfarben", amv, "Neue Vereinsfarben", "single-choice", "open",
                       "## Vereinsfarben\nZum 125. Geburtstag bekommt der Verein neue Trikots.",
                       "Welche Farben sollen die neuen Trikots tragen?",
                       opts("amv25-vf-o", {"Grün-Weiß wie bisher", "Blau-Weiß", "Grün-Gold"}), 5);
  // The stored flag options_in_details_only is set; the options themselves stay in the voting.
  farben["options_in_details_only"] = true;
  // A type the client may not know.
  auto ranking = voting("amv25-prioritaeten", amv, "Rangfolge der Bauvorhaben", "ranking", "open",
                        "## Rangfolge\nBringe die Bauvorhaben in die Reihenfolge, in der sie kommen sollen.",
                        "Drei Bauvorhaben nach dem Hallenneubau.",
                        opts("amv25-pz-o", {"Flutlichtanlage", "Tribüne", "Küche im Vereinsheim"}), 5);

  // Four open votings and seven ended ones; only the ended ones that are appended now receive
  // ballots below.
  const auto added = addMissing(
      state["votings"],
      nlohmann::json::array(
          {hallenbau, ehrenrat, farben, ranking,
           ended("amv25-protokoll", "Genehmigung des Protokolls", "yes-no-rating", "closed",
                 "## Protokoll\nDas Protokoll der Mitgliederversammlung lag vier Wochen aus.",
                 opts("amv25-pr-o", {"Genehmigung des Protokolls"})),
           ended("amv25-versammlungsleitung", "Wahl der Versammlungsleitung", "single-choice", "closed",
                 "## Versammlungsleitung\nZwei Kandidierende haben gleich viele Stimmen; die Versammlung "
                 "entscheidet per Los.",
                 opts("amv25-vl-o", {"Sabine Krämer", "Thomas Berger", "Ines Wolf"})),
           ended("amv25-beisitz", "Wahl der Beisitzer (zwei Stimmen)", "multiple-choice-2", "finished",
                 "## Beisitz\nZwei Stimmen je Mitglied.",
                 opts("amv25-bs-o", {"Lena Hoffmann", "Paul Schröder", "Aylin Demir", "Konrad Beck"})),
           ended("amv25-kurse", "Neue Kurse im Frühjahr", "multiple-choice-all", "finished",
                 "## Kurse\nAlle Kurse, die Du unterstützt.",
                 opts("amv25-ku-o", {"Pilates", "Kinderturnen am Samstag", "Lauftreff", "Schach"})),
           ended("amv25-trainingszeiten", "Trainingszeiten während der Bauzeit", "consensus-3", "closed",
                 "## Trainingszeiten\nWie groß ist Dein Widerstand gegen die Vorschläge?",
                 opts("amv25-tz-o", {"Ausweichen in die Schulturnhalle", "Training nur im Freien",
                                     "Pause bis zur Eröffnung"})),
           ended("amv25-jahresbeitrag", "Jahresbeitrag während der Bauzeit", "consensus-5", "finished",
                 "## Beitrag\nWie groß ist Dein Widerstand gegen die Vorschläge?",
                 opts("amv25-jb-o", {"Beitrag unverändert", "Baubeitrag von 2 € im Monat",
                                     "Einmaliger Baubeitrag von 50 €"})),
           ended(
               "amv25-rasenplatz", "Nutzung des Rasenplatzes", "consensus-10", "finished",
               "## Rasenplatz\nWie groß ist Dein Widerstand gegen die Vorschläge?",
               opts("amv25-rp-o", {"Nur für Spiele", "Auch für Schulsport", "Öffentlich an Wochenenden"}))}));

  // The ended votings are counted from the ballots of the first evening: ties between two
  // options, options with abstentions only, and an empty (invalid) ballot.
  struct Counted {
    // The voting's id, looked up in the state below.
    const char* id;
    // The status set after the ballots are stored, which triggers the count.
    const char* status;
    int options;
    // One row per ballot, one value per option in stored option order, as in addBallots.
    std::vector<std::vector<int>> rows;
  };
  // A short alias so that the rows below stay readable.
  const int N = kNoVote;
  // times copies of one row, for example repeat({1}, 9) gives nine ballots with 1 on the single
  // option.
  const auto repeat = [](std::vector<int> row, int times) {
    return std::vector<std::vector<int>>(times, row);
  };
  // Concatenates the row groups in the order listed, so the ballot numbering follows this order.
  const auto join = [](std::initializer_list<std::vector<std::vector<int>>> parts) {
    std::vector<std::vector<int>> rows;
    for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
  };
  // For example, amv25-versammlungsleitung gets 4 + 4 + 1 + 1 = 10 ballots: options 1 and 2 tie at
  // 4 and option 3 gets 1. The last ballot leaves all three options empty.
  const std::vector<Counted> counted{
      {"amv25-protokoll", "closed", 1, join({repeat({1}, 9), repeat({0}, 2), repeat({-100}, 1)})},
      {"amv25-versammlungsleitung", "closed", 3,
       join({repeat({1, N, N}, 4), repeat({N, 1, N}, 4), repeat({N, N, 1}, 1), repeat({N, N, N}, 1)})},
      {"amv25-beisitz", "finished", 4,
       join({repeat({1, 1, N, -100}, 3), repeat({1, 1, N, N}, 2), repeat({N, N, 1, N}, 2)})},
      {"amv25-kurse", "finished", 4,
       join({repeat({1, 1, 1, N}, 2), repeat({1, N, N, N}, 3), repeat({N, 1, N, -100}, 1),
             repeat({1, 1, N, N}, 1)})},
      {"amv25-trainingszeiten",
       "closed",
       3,
       {{0, 2, -100}, {0, 1, -100}, {1, 2, -100}, {0, 2, -100}, {2, 0, -100}}},
      {"amv25-jahresbeitrag", "finished", 3, {{0, 1, 4}, {2, 1, 3}, {1, 2, 4}, {1, 0, -100}, {4, 4, 2}}},
      {"amv25-rasenplatz", "finished", 3, {{0, -100, 7}, {3, -100, 10}, {1, -100, 8}, {2, -100, 9}}},
  };
  std::string error;
  for (const auto& c : counted) {
    // A voting kept from before keeps its ballots and result.
    if (std::find(added.begin(), added.end(), c.id) == added.end()) continue;
    const auto* v = SandboxRecords::findVoting(state, c.id);
    std::vector<std::string> optionIds;
    // Option ids in their stored order, so position i of each row votes for the i-th option.
    for (const auto& o : (*v)["options"]) optionIds.push_back(o.value("id", ""));
    // The prefix "demo-mitglied-amv-" restarts at 1 for each voting, as addBallots numbers per
    // call.
    addBallots(state, c.id, optionIds, c.rows, "demo-mitglied-amv-");
    // Any failed count ends the whole upgrade with false, and kVersion is not written.
    if (!AdminVerbs::setStatusInto(state, c.id, c.status, &error)) return false;
  }
  return true;
}
}  // namespace

bool DemoData::upgrade(nlohmann::json& state) {
  // Anything but a JSON object is left alone and reported as false.
  if (!state.is_object()) return false;
  const auto version = state.find("version");
  // A state already at kVersion or above also returns false, with nothing changed.
  if (version != state.end() && version->is_number_integer() && version->get<int>() >= kVersion) return false;
  // A missing or non-integer version counts as 1. For example, version 2 skips addVersion2 and
  // only runs addVersion3, while no version runs both.
  const int from = version != state.end() && version->is_number_integer() ? version->get<int>() : 1;
  if (from < 2 && !addVersion2(state)) return false;
  // Runs for every version below kVersion; its addMissing calls skip content already present.
  if (!addVersion3(state)) return false;
  // Written only after every step succeeded, so a failed upgrade leaves the old version number.
  state["version"] = kVersion;
  return true;
}

bool DemoData::install(nlohmann::json& state, const SandboxKeys& keys) {
  // Version 1 makes the upgrade call at the end add the content of versions 2 and 3 as well.
  state["version"] = 1;
  state["server"] = {
      {"community", "Zelvor-Sandkasten – Demo-Abstimmungsserver"},
      {"description", "Lokaler Demo-Server mit Beispielvereinen zum Ausprobieren der Zelvor-App"}};
  state["groups"] = nlohmann::json::array({
      {{"id", "tsv-birkenau"}, {"name", "TSV Birkenau 1898 e.V."}},
      {{"id", "wg-lindenpark"}, {"name", "Wohnungsgenossenschaft Am Lindenpark eG"}},
  });
  // These maps and the deposits array are reset, so any earlier content of state is dropped.
  state["participants"] = nlohmann::json::object();
  state["lot_codes"] = nlohmann::json::object();
  state["ballots"] = nlohmann::json::object();
  state["logins"] = nlohmann::json::object();
  state["deposits"] = nlohmann::json::array();

  // The two event ids of version 1; every voting below names one of them.
  const std::string mv = "mv-2025";
  const std::string ua = "urabstimmung-2025";
  // The display order of the nine mv-2025 votings, stored in the event's client_data.
  Value::List mvOrder{"mv25-entlastung", "mv25-kassenpruefung", "mv25-beisitz",
                      "mv25-angebote",   "mv25-sonntag",        "mv25-beitrag",
                      "mv25-ruecklage",  "mv25-sommerfest",     "mv25-jugendwart"};
  // The second event uses digit-only codes with two check characters in three groups of four;
  // identity is to be confirmed through the key service.
  state["events"] = nlohmann::json::array({
      {{"id", mv},
       {"group_id", "tsv-birkenau"},
       {"name", "Ordentliche Mitgliederversammlung 2025"},
       {"date", dateIn(10, 19, 30)},
       {"created_by", "Vorstand TSV Birkenau"},
       {"estimated_turnout", 240},
       {"lot_code_rules",
        {{"char_list", "ABCDEFGHJKLMNPQRSTUVWXYabcdefghijklmnopqrstuvwxyzZ123456789"},
         {"crc_length", 1},
         {"pattern", "####-####-####-####"},
         {"final_length", 16},
         {"group_length", 4},
         {"group_separator", "-"}}},
       {"client_data",
        clientData(
            "## Mitgliederversammlung online\n"
            "Liebe Mitglieder, in diesem Jahr stimmen wir **online** ab. Die Tagesordnung und die Anträge "
            "findest Du auf unserer [Vereinsseite](https://www.tsv-birkenau.example/mv2025).\n"
            "Stimmberechtigt sind alle Mitglieder ab <b>16 Jahren</b>; den Teilnahmecode hat Dir die "
            "Geschäftsstelle mit der Einladung geschickt.",
            kLongShort, "https://www.tsv-birkenau.example/mv2025", mvOrder)}},
      {{"id", ua},
       {"group_id", "wg-lindenpark"},
       {"name", "Urabstimmung Dachsanierung Haus C"},
       {"date", dateIn(21, 18)},
       {"created_by", "Aufsichtsrat"},
       {"estimated_turnout", 85},
       {"lot_code_rules",
        {{"char_list", "0123456789"},
         {"crc_length", 2},
         {"pattern", "0000-0000-0000"},
         {"final_length", 12},
         {"group_length", 4},
         {"group_separator", "-"}}},
       {"client_data",
        clientData(
            "## Urabstimmung nur mit Identitätsprüfung\n"
            "Für diese Urabstimmung musst Du Deine Identität über den "
            "Schlüsseldienst bestätigen (siehe "
            "[Mitgliederbereich](https://www.lindenpark.example/mitglieder)). Danach hinterlegt der "
            "Aufsichtsrat "
            "Deinen <i>persönlichen</i> Teilnahmecode, und die App ruft ihn unter „Neue Teilnahmecodes“ ab.",
            "Die Dachsanierung von Haus C ist beschlossen – offen ist, wie. Stimme nach bestätigter "
            "Identität über die Bauvariante und den Zeitplan ab. Die Unterlagen des Architekturbüros mit "
            "Kostenschätzung, Förderung und Bauablauf liegen im Gemeinschaftsraum aus und stehen im "
            "Mitgliederbereich zum Download bereit.")}},
  });

  // Collected here and written to state["votings"] in one assignment once complete.
  nlohmann::json votings = nlohmann::json::array();
  auto v1 = voting(
      "mv25-entlastung", mv, "Entlastung des Vorstands für 2024", "yes-no-rating", "open",
      "## Entlastung\nDer Kassenbericht 2024 wurde von den Kassenprüfern ohne Beanstandung geprüft. "
      "Den Bericht findest Du [hier](https://www.tsv-birkenau.example/kassenbericht-2024).",
      kLongShort, nlohmann::json::array({option("mv25-entlastung-o1", "Entlastung des Vorstands")}), 10);
  // The same rules as the 2024 Entlastung: 1, 500 and mandate type 1 with no mandate values.
  v1["comment_rules"] = rules(1, 500, 1);
  votings.push_back(v1);

  auto v2 = voting(
      "mv25-kassenpruefung", mv, "Wahl der Kassenprüferin oder des Kassenprüfers", "single-choice", "open",
      "## Kassenprüfung\nGewählt ist, wer die meisten Stimmen erhält. Die Kandidierenden stellen sich "
      "<u>auf der Vereinsseite</u> vor.",
      kLongShort,
      nlohmann::json::array(
          {option("mv25-kp-o1", "Sabine Krämer", "Bankkauffrau, seit 2009 Mitglied"),
           option("mv25-kp-o2", "Mehmet Aydın", "Steuerfachangestellter, Abteilung Tischtennis"),
           option("mv25-kp-o3", "Jörg Weißhaupt", "Rentner, langjähriger Übungsleiter")}),
      10);
  // A mandate value list of {1}; the numbers are stored as given.
  v2["comment_rules"] = rules(2, 300, 2, {1});
  votings.push_back(v2);

  votings.push_back(voting(
      "mv25-beisitz", mv, "Wahl der Beisitzer (zwei Stimmen)", "multiple-choice-2", "open",
      "## Beisitzer\nDu hast **zwei** Stimmen. Die beiden Kandidierenden mit den meisten Stimmen "
      "sind gewählt.",
      kLongShort,
      nlohmann::json::array({option("mv25-bs-o1", "Lena Hoffmann"), option("mv25-bs-o2", "Paul Schröder"),
                             option("mv25-bs-o3", "Aylin Demir"), option("mv25-bs-o4", "Konrad Beck")}),
      10));

  auto v4 = voting(
      "mv25-angebote", mv, "Neue Sportangebote ab 2026", "multiple-choice-all", "open",
      "## Neue Angebote\nWähle alle Angebote, die Du unterstützt. Mehr dazu im "
      "[Konzeptpapier](https://www.tsv-birkenau.example/angebote).",
      kLongShort,
      nlohmann::json::array({option("mv25-an-o1", "Padel-Tennis"), option("mv25-an-o2", "Yoga am Morgen"),
                             option("mv25-an-o3", "E-Sport-Gruppe"), option("mv25-an-o4", "Boule im Park"),
                             option("mv25-an-o5", "Eltern-Kind-Turnen")}),
      10);
  // Up to 400 characters and no mandate values.
  v4["comment_rules"] = rules(3, 400, 1);
  votings.push_back(v4);

  votings.push_back(
      voting("mv25-sonntag", mv, "Vereinsheim: Öffnung am Sonntag", "consensus-3", "open",
             "## Sonntagsöffnung\nWie groß ist Dein Widerstand gegen die Vorschläge? 0 heißt: kein "
             "Widerstand, 2 heißt: starker Widerstand.",
             kLongShort,
             nlohmann::json::array({option("mv25-so-o1", "Geschlossen wie bisher"),
                                    option("mv25-so-o2", "Geöffnet von 10 bis 14 Uhr"),
                                    option("mv25-so-o3", "Geöffnet nur bei Heimspielen")}),
             10));

  auto v6 = voting(
      "mv25-beitrag", mv, "Mitgliedsbeitrag ab 2026", "consensus-5", "open",
      "## Beitrag\nDie Energiekosten der Halle sind um 38 % gestiegen. Bitte begründe starken Widerstand "
      "(3 oder 4) mit einem Kommentar.",
      kLongShort,
      nlohmann::json::array({option("mv25-be-o1", "Beitrag bleibt bei 12 € im Monat"),
                             option("mv25-be-o2", "Erhöhung auf 14 € im Monat"),
                             option("mv25-be-o3", "Erhöhung auf 15 €, Familienbeitrag bleibt")}),
      10);
  // mandate_values {3, 4} match the strong resistance the description asks to explain.
  v6["comment_rules"] = rules(2, 300, 2, {3, 4});
  votings.push_back(v6);

  auto v7 =
      voting("mv25-ruecklage", mv, "Verwendung der Rücklage", "consensus-10", "open",
             "## Rücklage\nDer Verein hat 48.000 € Rücklage. Gib für jeden Vorschlag Deinen Widerstand von 0 "
             "bis 10 an.",
             kLongShort,
             nlohmann::json::array({option("mv25-rl-o1", "Sanierung der Umkleiden"),
                                    option("mv25-rl-o2", "Neuer Kunstrasenplatz (Anzahlung)"),
                                    option("mv25-rl-o3", "Rücklage unverändert lassen")}),
             10);
  // Three mandate values, 8 to 10, for a resistance scale that runs from 0 to 10.
  v7["comment_rules"] = rules(3, 500, 2, {8, 9, 10});
  votings.push_back(v7);

  // Starts as "finished" without a result; the ballots below are counted by setStatusInto.
  votings.push_back(voting("mv25-sommerfest", mv, "Termin des Sommerfests", "consensus-5", "finished",
                           "## Sommerfest\nDiese Abstimmung ist abgeschlossen; das Ergebnis ist ausgezählt.",
                           kLongShort,
                           nlohmann::json::array({option("mv25-sf-o1", "Letztes Juniwochenende"),
                                                  option("mv25-sf-o2", "Erstes Juliwochenende"),
                                                  option("mv25-sf-o3", "Zum Ende der Sommerferien")}),
                           -3));

  // "idle" is a status other than open, so ballots for this voting are refused until it changes.
  votings.push_back(voting(
      "mv25-jugendwart", mv, "Wahl der Jugendwartin oder des Jugendwarts", "single-choice", "idle",
      "## Jugendwart\nDiese Wahl wird in der Versammlung freigegeben, sobald die Kandidaturen "
      "feststehen.",
      kLongShort,
      nlohmann::json::array({option("mv25-jw-o1", "Nele Brandt"), option("mv25-jw-o2", "Tim Vogel")}), 10));

  // The two votings of the second event, both open for 21 days.
  auto u1 = voting(
      "ua25-variante", ua, "Bauvariante für das Dach von Haus C", "single-choice", "open",
      "## Bauvariante\nDie Kosten sind in der [Übersicht](https://www.lindenpark.example/dach) "
      "aufgeschlüsselt.",
      "Drei Varianten stehen zur Wahl; alle erfüllen die Vorgaben des Gebäudeenergiegesetzes.",
      nlohmann::json::array({option("ua25-va-o1", "Ziegeldeckung mit Dämmung"),
                             option("ua25-va-o2", "Gründach"), option("ua25-va-o3", "Photovoltaik-Indach")}),
      21);
  u1["comment_rules"] = rules(1, 300, 1);
  votings.push_back(u1);
  votings.push_back(voting(
      "ua25-zeitplan", ua, "Zeitplan der Bauarbeiten", "consensus-3", "open",
      "## Zeitplan\nWie stark ist Dein Widerstand gegen die Zeitpläne?",
      "Die Arbeiten dauern etwa zehn Wochen.",
      nlohmann::json::array({option("ua25-zp-o1", "Frühjahr 2026"), option("ua25-zp-o2", "Sommer 2026")}),
      21));
  // Replaces any earlier votings list as a whole.
  state["votings"] = votings;

  // Counted ballots of the finished voting (earlier participants of the meeting).
  const int sommerfest[][3] = {{0, 2, 4}, {1, 0, 3}, {0, 1, -100}, {0, 3, 2},
                               {2, 0, 4}, {0, 1, 1}, {1, 2, 0}};
  // Ballots are keyed demo-mitglied-1 to demo-mitglied-7. This prefix differs from the ones used
  // by the later versions.
  int n = 0;
  for (const auto& row : sommerfest) {
    nlohmann::json votes = nlohmann::json::array();
    const char* ids[] = {"mv25-sf-o1", "mv25-sf-o2", "mv25-sf-o3"};
    // Unlike addBallots there is no kNoVote case; every value, including -100, is stored as a
    // number.
    for (int i = 0; i < 3; ++i) votes.push_back({{"id", ids[i]}, {"vote", row[i]}, {"comment", ""}});
    state["ballots"]["mv25-sommerfest"]["demo-mitglied-" + std::to_string(++n)] = {{"votes", votes},
                                                                                   {"comment", ""}};
  }
  std::string error;
  // Counts the seven ballots into the result. A failure ends install with false; the error text is
  // not logged here.
  if (!AdminVerbs::setStatusInto(state, "mv25-sommerfest", "finished", &error)) return false;

  // The demo login (its password is set anew by demo-info) and its deposited lot code.
  auto password = LotCodes::randomText(24, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
  // The demo login is created by KeyService::setLogin; failure of either step is logged and ends
  // install.
  if (!password ||
      !KeyService::setLogin(state, "demo", *password, "demo@sandbox.invalid", "Demo Teilnehmerin", &error)) {
    Log::e(tag, "install; demo login: " + error);
    return false;
  }
  // Reads the participant id stored with the new login ("" when it has none) and deposits a lot
  // code of the second event for it.
  if (!AdminVerbs::depositInto(state, keys, ua, state["logins"]["demo"].value("participant_id", ""),
                               &error)) {
    Log::e(tag, "install; deposit: " + error);
    return false;
  }
  // Adds the content of every later version, since version was set to 1 above.
  if (!upgrade(state)) {
    Log::e(tag, "install; the content of version " + std::to_string(kVersion) + " could not be added");
    return false;
  }
  return true;
}

// The keys are unused: this server gets no login and no deposit, only one group, one event and
// three open votings.
bool DemoData::installUnverified(nlohmann::json& state, const SandboxKeys&) {
  // Version 1 is stored, and unlike install, upgrade is not called here.
  state["version"] = 1;
  state["server"] = {{"community", "Zelvor-Sandkasten – Server ohne Identitätsprüfung"},
                     {"description",
                      "Zweiter Demo-Server ohne Schlüsseldienst: Anmeldung nur mit Teilnehmerkennung und "
                      "Verifizierungscode oder mit Teilnahmecode"}};
  state["groups"] =
      nlohmann::json::array({{{"id", "kgv-sonnenhang"}, {"name", "Kleingartenverein Sonnenhang e.V."}}});
  // As in install, these maps and the deposits array start empty, dropping any earlier content.
  state["participants"] = nlohmann::json::object();
  state["lot_codes"] = nlohmann::json::object();
  state["ballots"] = nlohmann::json::object();
  state["logins"] = nlohmann::json::object();
  state["deposits"] = nlohmann::json::array();

  const std::string jhv = "jhv-2025";
  // Codes for this event use 32 characters with one check character in three groups of four.
  state["events"] = nlohmann::json::array({
      {{"id", jhv},
       {"group_id", "kgv-sonnenhang"},
       {"name", "Jahreshauptversammlung 2025"},
       {"date", dateIn(14, 18)},
       {"created_by", "Vorstand Kleingartenverein Sonnenhang"},
       {"estimated_turnout", 60},
       {"lot_code_rules",
        {{"char_list", "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"},
         {"crc_length", 1},
         {"pattern", "####-####-####"},
         {"final_length", 12},
         {"group_length", 4},
         {"group_separator", "-"}}},
       {"client_data",
        clientData("## Jahreshauptversammlung\n"
                   "Liebe Gartenfreundinnen und Gartenfreunde, die Versammlung findet **online** statt. "
                   "Den Teilnahmecode bekommst Du mit der Einladung.",
                   "Abstimmungen der Jahreshauptversammlung: Wasserleitung, Kassenwart und "
                   "Gemeinschaftsstunden.")}},
  });

  nlohmann::json votings = nlohmann::json::array();
  auto w = voting("jhv25-wasser", jhv, "Erneuerung der Wasserleitung", "yes-no-rating", "open",
                  "## Wasserleitung\nDie Hauptleitung ist über 40 Jahre alt. Die Erneuerung kostet etwa "
                  "18.000 € aus der Rücklage.",
                  "Soll die Hauptwasserleitung im Herbst erneuert werden?",
                  nlohmann::json::array({option("jhv25-wa-o1", "Erneuerung im Herbst 2025")}), 14);
  // Up to 300 characters and mandate type 1, with no mandate values.
  w["comment_rules"] = rules(1, 300, 1);
  votings.push_back(w);
  votings.push_back(
      voting("jhv25-kassenwart", jhv, "Wahl der Kassenwartin oder des Kassenwarts", "single-choice", "open",
             "## Kassenwart\nGewählt ist, wer die meisten Stimmen erhält.", "Zwei Mitglieder kandidieren.",
             nlohmann::json::array(
                 {option("jhv25-kw-o1", "Ursula Brenner"), option("jhv25-kw-o2", "Dieter Lehmann")}),
             14));
  votings.push_back(
      voting("jhv25-stunden", jhv, "Gemeinschaftsstunden pro Parzelle", "consensus-3", "open",
             "## Gemeinschaftsstunden\nWie groß ist Dein Widerstand gegen die Vorschläge?",
             "Bisher sind es sechs Stunden im Jahr.",
             nlohmann::json::array({option("jhv25-st-o1", "Sechs Stunden wie bisher"),
                                    option("jhv25-st-o2", "Acht Stunden"),
                                    option("jhv25-st-o3", "Zehn Stunden, dafür kein Ersatzgeld")}),
             14));
  // Every voting of this server is open and ends 14 days from today at 22:00.
  state["votings"] = votings;
  // Nothing here can fail, so the result is always true.
  return true;
}

}  // namespace zelvor::sandbox
