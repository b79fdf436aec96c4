// SPDX-License-Identifier: GPL-3.0-or-later
#include <iostream>
#include <nlohmann/json.hpp>

#include "argument_parser.h"
#include "cli_session.h"
#include "commands/commands.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "objects/api_server.h"
#include "objects/group.h"
#include "objects/storage/user_box.h"
#include "objects/voting_event.h"
#include "terminal_text.h"
#include "ui/event/event_controller.h"

namespace zelvor::cli {

namespace {

// Lists the server's groups and the events of one group, as plain text or as JSON.
ExitStatus run(CliSession& session, const ArgumentParser& args) {
  session.unlockProfile();
  const auto server = session.server();
  const auto mc = session.mainController();
  auto controller = ControllerRegistry::instance().put(std::make_shared<EventController>());
  controller->initController(server, 0);
  std::shared_ptr<Group> group;
  // An explicit --group wins over the remembered one; an id the server does not know ends with
  // notFound, with no fallback.
  if (const auto id = args.value("--group")) {
    group = server->getGroupById(*id);
    if (!group) throw CliError(ExitStatus::notFound, "Diese Gruppe gibt es auf dem Server nicht: " + *id);
  } else if (!controller->selectedGroup->id.empty()) {
    group = controller->selectedGroup;  // the group chosen last on this server
  }
  std::vector<std::shared_ptr<VotingEvent>> events;
  if (group) {
    Task<ServerResponse> request = controller->requestEvents(group, true);
    ServerResponse reply = CliSession::run(std::move(request));
    CliSession::requireOk(reply, "zelvor-cli events");
    // The pointer form of std::any_cast yields null when resultData holds another type, so events
    // then stays empty instead of the cast throwing.
    if (const auto* list = std::any_cast<std::vector<std::shared_ptr<VotingEvent>>>(&reply.resultData))
      events = *list;
    // The group is remembered per server URL only after the reply passed requireOk, and only when
    // the main controller has a user box.
    if (mc->userBox) mc->userBox->setLastGroupIdByServer(server->serverUrl, group->id);
  }

  // JSON output returns here; it lists every group even without a chosen group, with "group" set
  // to null then.
  if (args.flag("--json")) {
    nlohmann::json groups = nlohmann::json::array();
    for (const auto& g : server->groups) groups.push_back({{"id", g->id}, {"name", g->name}});
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : events) {
      const auto tile = controller->eventTile(*e);
      list.push_back({{"id", e->id},
                      {"name", e->name},
                      {"open", e->votingCount.open},
                      {"closed", e->votingCount.closed},
                      {"finished", e->votingCount.finished},
                      {"credentials", tile.icon == EventController::EventIcon::usableAccount}});
    }
    std::cout << TerminalText::json({{"server", server->serverUrl},
                                     {"groups", groups},
                                     {"group", group ? nlohmann::json(group->id) : nlohmann::json()},
                                     {"events", list}})
              << std::endl;
    return ExitStatus::ok;
  }
  std::cout << "Gruppen auf " << TerminalText::plain(server->serverUrl) << ":" << std::endl;
  for (const auto& g : server->groups)
    std::cout << (group && g->id == group->id ? "* " : "  ") << TerminalText::plain(g->id) << "  "
              << TerminalText::plain(g->name) << std::endl;
  // Without a group the listing stops after the groups with a hint and still exits ok.
  if (!group) {
    std::cout << "\nWähle eine Gruppe mit --group G." << std::endl;
    return ExitStatus::ok;
  }
  std::cout << "\n"
            << EventController::kTitle << " (" << TerminalText::plain(group->name) << "):" << std::endl;
  if (events.empty()) std::cout << "  " << EventController::kNoEvents << std::endl;
  for (const auto& e : events) {
    const auto tile = controller->eventTile(*e);
    // The count and finished texts come from the same eventTile the desktop tile uses, so the
    // wording matches it.
    std::cout << "  " << TerminalText::plain(e->id) << "  " << TerminalText::plain(e->name) << "  ["
              << TerminalText::plain(tile.countText) << ", " << TerminalText::plain(tile.finishedText) << "]";
    if (tile.icon == EventController::EventIcon::usableAccount) std::cout << "  Zugangsdaten";
    std::cout << std::endl;
  }
  return ExitStatus::ok;
}

}  // namespace

Command eventsCommand() {
  return {
      .name = "events",
      .synopsis = "events [--group G] [--server URL] [--json]",
      .description =
          "Listet die Gruppen des Servers und die Veranstaltungen einer Gruppe (ohne --group die\n"
          "zuletzt gewählte, wie im Desktop-Client). \"Zugangsdaten\" markiert Veranstaltungen, für die\n"
          "das Profil einen Teilnahmecode eingelöst hat.",
      .valueOptions = {"--group", "--server"},
      .flags = {"--json"},
      .optionHelp = "  --group G          die Gruppe (ihre Kennung); sie wird für das nächste Mal gemerkt\n",
      .run = run,
  };
}

}  // namespace zelvor::cli
