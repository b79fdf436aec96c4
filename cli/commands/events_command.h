// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `events [--group G]`: the groups of the server and the events of one group.
#include "command.h"

namespace zelvor::cli {

class EventsCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> valueOptions() const override { return {"--group", "--server"}; }
  std::set<std::string> flags() const override { return {"--json"}; }
  std::string optionHelp() const override;
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
