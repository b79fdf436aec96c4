// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `export FILE`: the current profile's export file, as the home menu's export writes it.
#include "command.h"

namespace zelvor::cli {

class ExportCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  size_t minArguments() const override { return 1; }
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
