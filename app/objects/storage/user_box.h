// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-profile store "userBox-" + lower-case hex MD5 of the profile's X25519 public key,
// encrypted with a 32-byte key. Holds the group last chosen per server (key: server URL).
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/crypt/secure_bytes.h"
#include "utils/kvstore/kv_store.h"

namespace zelvor {

class UserBox {
 public:
  const std::string tag = "MyBox";
  std::shared_ptr<KvStore> box;

  // Opens the profile's store in folder (absent: the stores' default folder). False when the
  // key is not 32 bytes or the store cannot be opened. Opening the same profile again in
  // this process reuses the open store.
  bool initBox(std::span<const uint8_t> publicKeyX, const SecureBytes& key,
               const std::optional<std::string>& folder);

  // "userBox-" + lower-case hex MD5 of the public key.
  static std::string boxName(std::span<const uint8_t> publicKeyX);

  // The group id stored for the server URL, or "".
  std::string getLastGroupIdByServer(std::string_view serverUrl) const;
  // Stores groupId under the server URL and forces it to disk. False when the store is not
  // open, the URL is longer than 255 bytes, or the write fails.
  bool setLastGroupIdByServer(std::string_view serverUrl, std::string_view groupId);
};

}  // namespace zelvor
