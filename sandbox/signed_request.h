// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One request as a client posts it: an optional first line "Signature: '<Base64>'" followed
// by the YAML text the signature covers, or the YAML text alone.
#include <optional>
#include <string>
#include <string_view>

#include "utils/crypt/key_pair.h"
#include "utils/value/value.h"

namespace zelvor::sandbox {

class SignedRequest {
 public:
  Value::Map map;
  std::string messageType;
  bool isSigned = false;
  bool signatureValid = false;
  // The Base64 text of the signature line (trimmed); empty when unsigned.
  std::string signature;
  // The participant named by `From` (the part before its last "@"); empty without `From`.
  std::string fromId;
  // `Public-Key` as sent (trimmed) and its two keys; keysValid when it decoded to 64 bytes.
  std::string publicKeyText;
  PublicKeys keys;
  bool keysValid = false;

  // The parsed request, or nullopt with *failure set to a description for a failure notice.
  static std::optional<SignedRequest> parse(std::string_view body, std::string* failure);

  // Text of a field (an integer as its decimal form), trimmed; absent when missing or not a
  // scalar.
  std::optional<std::string> text(std::string_view key) const;
  // A boolean field: true, or the text "true".
  bool flag(std::string_view key) const;
};

}  // namespace zelvor::sandbox
