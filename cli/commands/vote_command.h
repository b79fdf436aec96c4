// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `vote VOTING`: fills in and sends a ballot through the ballot page's controller.
#include "command.h"

namespace zelvor::cli {

class VoteCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> valueOptions() const override;
  std::set<std::string> flags() const override { return {"--yes"}; }
  std::string optionHelp() const override;
  size_t minArguments() const override { return 1; }
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
