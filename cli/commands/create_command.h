// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `create NAME`: a new profile through the same controller as the desktop's creation page.
#include "command.h"

namespace zelvor::cli {

class CreateCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  size_t minArguments() const override { return 1; }
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
