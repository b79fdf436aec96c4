// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/voting_type.h"

#include "objects/record_reader.h"

namespace zelvor {

bool VotingType::isMultipleChoice(std::string_view type) {
  // A prefix test only, so "multiple-choice" and "multiple-choice-3" both qualify.
  return type.starts_with("multiple-choice");
}

int64_t VotingType::getMultipleChoiceCountFromType(std::string_view type) {
  constexpr std::string_view prefix = "multiple-choice-";
  if (!type.starts_with(prefix)) return -1;
  const std::string_view rest = type.substr(prefix.size());
  // "all" is matched before parsing; any tail that is no integer, such as "multiple-choice-x",
  // gives -1.
  if (rest == "all") return kAll;
  return RecordReader::parseInt(rest).value_or(-1);
}

bool VotingType::isConsensus(std::string_view type) {
  return type.starts_with("consensus");
}

}  // namespace zelvor
