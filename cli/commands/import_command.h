// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `import FILE`: a profile from an export file, through the desktop's import controller.
#include "command.h"

namespace zelvor::cli {

class ImportCommand : public Command {
 public:
  std::string name() const override;
  std::string synopsis() const override;
  std::string description() const override;
  size_t minArguments() const override { return 1; }
  size_t maxArguments() const override { return 1; }
  ExitStatus run(CliSession& session, const ArgumentParser& args) override;
};

}  // namespace zelvor::cli
