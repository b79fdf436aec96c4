// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `receipts [VOTING]`: the kept ballot receipts, each verified again; one can be saved to a file.
#include "command.h"

namespace zelvor::cli {

class ReceiptsCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> valueOptions() const override { return {"--event", "--server", "--save"}; }
  std::set<std::string> flags() const override { return {"--json"}; }
  std::string optionHelp() const override;
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
