// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes key unwrapping and message decryption with hostile input.
// Input layout: 32 bytes key | wrapped key blob. The whole input also serves as a message cipher
// text and as Base64 text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/crypt/utf16_units.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelvor;
  zelvor::fuzz::silenceLogs();
  const std::span<const uint8_t> in(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (size >= 32) {
    auto clear = MyAesCrypt::_decryptKey(in.subspan(32), in.first(32));
    if (clear) {
      // A blob that opens must have had a valid layout.
      if ((size - 32 - 48) % 16 != 0 || clear->size() >= size - 32 - 48) __builtin_trap();
    }
  }
  if (auto units = utf16Units(text)) (void)MyAesCrypt::decryptKey(in, *units);

  static const KeyPairX own = *MyEcCrypt::createKeyPairXFromSeed(Bytes(32, 0x21));
  static const PublicKey remote = MyEcCrypt::createKeyPairXFromSeed(Bytes(32, 0x42))->publicKey;
  auto message = MyAesCrypt::decryptMessage(own, text, remote);
  if (message && !isValidUtf8(*message)) __builtin_trap();

  if (auto decoded = crypto::base64Decode(text)) {
    if (crypto::base64Encode(*decoded).size() != size) __builtin_trap();
  }
  return 0;
}
