// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes signature verification and the concatenated public-key form with hostile input.
// Input layout: 32 bytes public key | 1 byte n | n bytes signature text | message text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvor;
  const std::span<const uint8_t> in(data, size);
  auto keys = MyEcCrypt::createPublicKeysFromConcat(in);
  if (keys.ed.bytes.size() + keys.x.bytes.size() != size) __builtin_trap();
  (void)MyEcCrypt::verifySignature("", std::string_view(reinterpret_cast<const char*>(data), size), keys.ed);

  if (size < 33) return 0;
  const PublicKey key = MyEcCrypt::createPublicKeyEdFromSeed(in.first(32));
  const size_t n = std::min<size_t>(data[32], size - 33);
  const std::string_view signature(reinterpret_cast<const char*>(data + 33), n);
  const std::string_view message(reinterpret_cast<const char*>(data + 33 + n), size - 33 - n);
  const bool ok = MyEcCrypt::verifySignature(message, signature, key);
  if (ok && signature.size() != 88) __builtin_trap();
  return 0;
}
