// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `redeem LOTCODE [--event E]`: redeems a lot code through the lot-code entry's controller.
#include "command.h"

namespace zelvor::cli {

class RedeemCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> valueOptions() const override { return {"--event", "--server"}; }
  std::string optionHelp() const override;
  size_t minArguments() const override { return 1; }
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
