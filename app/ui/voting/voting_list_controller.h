// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VotingListController: the votings of one event, split into active and past ones, with the
// votings this account has voted in marked. A tap opens the ballot of an open voting or the
// results of a closed or finished one; coming back only redraws.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/error_message.h"
#include "objects/server_response.h"
#include "platform/http_client.h"

namespace zelvor {

class Account;
class ApiServer;
struct Voting;
struct VotingEvent;

class VotingListController : public Controller {
 public:
  static constexpr const char* kActiveHeadline = "Aktive Abstimmungen";
  static constexpr const char* kPastHeadline = "Beendete Abstimmungen";
  static constexpr const char* kEmptyLine = "Zur Zeit sind keine Abstimmungen vorhanden";
  static constexpr const char* kDetailsButton = "Details";

  // client: nullptr for HttpClient::create() (tests give a fake).
  explicit VotingListController(std::shared_ptr<HttpClient> client = nullptr);

  std::shared_ptr<ApiServer> server;
  std::shared_ptr<Account> account;
  std::shared_ptr<VotingEvent> event;
  ServerResponse serverResponse;
  // The failure of the last refresh, shown by the message bar (none after a good one).
  std::optional<ErrorMessage> errorMessage;
  std::shared_ptr<Voting> lastOpenedVoting;
  // Made anew at every start of the page ("voting_list;" and the time in milliseconds).
  std::string scrollBodyKey;
  std::vector<std::shared_ptr<Voting>> activeVotings;  // status "open", in server order
  std::vector<std::shared_ptr<Voting>> pastVotings;    // "closed" or "finished", in server order
  bool listLoaded = false;

  void initController(std::shared_ptr<ApiServer> server, std::shared_ptr<Account> account,
                      std::shared_ptr<VotingEvent> event);
  // After the page's first frame: the first refresh.
  void onPostFrameCallback();
  // The app bar's refresh (also while one runs: the newer one decides).
  void refresh();
  Task<void> refreshList();
  Task<ServerResponse> _requestVotings();

  bool isVoted(const Voting& voting) const;
  // The past votings for display: latest period end first, those without an end last (stable).
  std::vector<std::shared_ptr<Voting>> pastVotingsSorted() const;
  // A tap on a voting: the ballot for an open one, the results for a closed or finished one.
  void onGoToVoting(std::shared_ptr<Voting> voting);
  // "Beleg anzeigen" of a voted voting: its kept receipts.
  void showReceipt(std::shared_ptr<Voting> voting);
  // "Details" of the info card: the description as a Markdown page.
  void showDetails(const std::string& title, const std::string& description);
  // Back: the home reloads its events; the page always closes.
  bool onWillPop();

  // What the info card shows: the trimmed short description ("" for none) and whether
  // "Details" is offered (the trimmed description is not empty).
  struct InfoCard {
    std::string title;
    std::string shortDescription;
    bool details = false;
  };
  static InfoCard infoCard(const std::string& description, const std::string& shortDescription,
                           const std::string& title);

 private:
  void runFlow(Task<void> flow);
  std::shared_ptr<HttpClient> client_;
  // Each refresh takes the next number; an older one's reply is dropped.
  uint64_t refreshGeneration_ = 0;
};

}  // namespace zelvor
