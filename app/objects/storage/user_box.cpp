// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/user_box.h"

#include "utils/crypt/crypto_primitives.h"
#include "utils/kvstore/aes_kv_cipher.h"
#include "utils/log.h"

namespace zelvor {

// The name is derived from the key's MD5 rather than the key itself, so it has a fixed length
// whatever the key's size: 16 digest bytes give 32 hex characters after "userBox-".
std::string UserBox::boxName(std::span<const uint8_t> publicKeyX) {
  return "userBox-" + crypto::hex(crypto::md5(publicKeyX));
}

bool UserBox::initBox(std::span<const uint8_t> publicKeyX, const SecureBytes& key,
                      const std::optional<std::string>& folder) {
  const std::string name = boxName(publicKeyX);
  Log::d(tag, "initBox; boxName: " + name);
  // The old store is dropped first, so a failed call leaves box empty; the getter then returns ""
  // and the setter refuses, rather than either using the previously opened profile's store.
  box.reset();
  auto cipher = AesKvCipher::create(key);
  if (!cipher) {
    Log::w(tag, "initBox; the key must have 32 bytes");
    return false;
  }
  box = KvStore::open(name, folder ? std::optional<std::filesystem::path>(*folder) : std::nullopt, cipher);
  if (!box) {
    // Used only for the warning; when no default folder is known, the folder shows as "".
    const auto where = folder ? *folder : KvStore::defaultFolder().value_or("").string();
    Log::w(tag, "Cannot open " + name + " in " + where);
    return false;
  }
  return true;
}

std::string UserBox::getLastGroupIdByServer(std::string_view serverUrl) const {
  if (!box) return "";
  auto v = box->get(serverUrl);
  if (!v || !v->isText()) return "";
  return v->asText();
}

bool UserBox::setLastGroupIdByServer(std::string_view serverUrl, std::string_view groupId) {
  if (!box) {
    Log::w(tag, "setLastGroupIdByServer: store not open");
    return false;
  }
  // The && means flush runs only after a successful put, and a failed put returns false without
  // forcing a write.
  return box->put(serverUrl, Value(groupId)) && box->flush();
}

}  // namespace zelvor
