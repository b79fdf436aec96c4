// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `verify-receipt FILE`: checks an exported ballot receipt offline; needs no profile.
#include "command.h"

namespace zelvor::cli {

class VerifyReceiptCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  std::set<std::string> flags() const override { return {"--json"}; }
  size_t minArguments() const override { return 1; }
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
