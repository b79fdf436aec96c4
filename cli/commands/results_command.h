// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `results VOTING`: the counted result of a closed or finished voting.
#include "command.h"

namespace zelvor::cli {

class ResultsCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> valueOptions() const override { return {"--event", "--server"}; }
  std::set<std::string> flags() const override { return {"--json"}; }
  std::string optionHelp() const override;
  size_t minArguments() const override { return 1; }
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
