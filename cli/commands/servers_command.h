// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `servers`: the profile's servers and those the server list offers.
#include "command.h"

namespace zelvor::cli {

class ServersCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> flags() const override { return {"--json"}; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
