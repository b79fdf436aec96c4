// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `profiles`: the stored profiles, the last used one marked.
#include "command.h"

namespace zelvor::cli {

class ProfilesCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> flags() const override { return {"--json"}; }

  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
