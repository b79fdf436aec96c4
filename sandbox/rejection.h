// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why the sandbox refuses a request: the integer of a rejection notice's Rejection-Code.
namespace zelvor::sandbox {

enum class RejectionCode : int {
  SignatureMissing = 101,
  SignatureInvalid = 102,
  SenderNotRegistered = 103,
  WrongRecipient = 104,
  NotEntitled = 105,
  NotFound = 106,
  // The same signed request (the same signature) was accepted before.
  RequestReplayed = 107,
  LotCodeMalformed = 201,
  LotCodeUnknown = 202,
  LotCodeRedeemed = 203,
  CredentialMismatch = 204,
  NoDeposit = 205,
  NoKeysRegistered = 206,
  // The server hands out no credentials for the moment (the lot-fault of the admin verbs).
  LotRequestsSuspended = 207,
  VotingNotOpen = 301,
  VoteOutOfScale = 302,
  TooManyChoices = 303,
  UnknownOption = 304,
  CommentTooLong = 305,
  // A comment the voting's rules require is missing or empty.
  CommentMissing = 306,
};

}  // namespace zelvor::sandbox
