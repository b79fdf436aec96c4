// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/storage/receipt_transfer.h"

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_aes_crypt.h"
#include "utils/log.h"
#include "utils/yaml/yaml_converter.h"
#include "utils/yaml/yaml_writer.h"

namespace zelvor {
namespace {
// The list key inside the encrypted plain text, not in the export file itself.
constexpr const char* kList = "Receipts";
}  // namespace

std::optional<std::string> ReceiptTransfer::exportEntry(const std::vector<BallotReceipt>& receipts,
                                                        const SecureBytes& key) {
  // No receipts means no entry, so the export file gets nothing appended.
  if (receipts.empty()) return std::nullopt;
  Value::List list;
  for (const auto& receipt : receipts) list.emplace_back(receipt.toMap());
  Value::Map plain;
  plain.append(kList, Value(std::move(list)));
  // The plain YAML text is held as SecureBytes while it is encrypted.
  SecureBytes text(std::string_view(YamlWriter::write(plain)));
  auto sealed = MyAesCrypt::_encryptKey(std::span<const uint8_t>(text.data(), text.size()),
                                        std::span<const uint8_t>(key.data(), key.size()));
  if (!sealed) {
    // On failure the message comes from the error side of the result, and no entry is written.
    Log::e(tag, "exportEntry: " + sealed.error());
    return std::nullopt;
  }
  Value::Map entry;
  // The export file gets a one-key YAML map whose value is the Base64 of the sealed bytes.
  entry.append(kExportKey, Value(crypto::base64Encode(*sealed)));
  return YamlWriter::write(entry);
}

std::optional<std::vector<BallotReceipt>> ReceiptTransfer::importEntry(std::string_view exportText,
                                                                       const SecureBytes& key,
                                                                       std::string* error) {
  std::vector<BallotReceipt> out;
  // The whole export text is parsed. Without the entry the result is an empty, present list, which
  // is not an error.
  const Value::Map file = YamlConverter::toMap(exportText);
  const Value* entry = file.find(kExportKey);
  if (!entry) return out;
  // Logs the text, copies it to *error when error is given, and ends the import with an absent
  // result.
  auto setError = [&](std::string text) {
    Log::w(tag, "importEntry: " + text);
    if (error) *error = std::move(text);
    return std::nullopt;
  };
  // A value that is not text and text that is not Base64 both end in the same error.
  const auto sealed = entry->isText() ? crypto::base64Decode(entry->asText()) : std::nullopt;
  if (!sealed) return setError("the receipts entry is no Base64 text");
  auto opened = MyAesCrypt::_decryptKey(*sealed, std::span<const uint8_t>(key.data(), key.size()));
  // Decryption fails here when the bytes cannot be opened with this key. The plain text is never
  // parsed in that case.
  if (!opened) return setError("the receipts cannot be read with this profile's key: " + opened.error());
  const std::string_view plainText(reinterpret_cast<const char*>(opened->data()), opened->size());
  const Value::Map plain = YamlConverter::toMap(plainText);
  const Value* list = plain.find(kList);
  if (!list || !list->isList()) return setError("the receipts entry holds no list");
  // Items that are not maps, or that fromMap rejects, are logged and skipped; the rest are still
  // returned as a present result.
  for (const Value& item : list->asList()) {
    std::string why;
    auto receipt = item.isMap() ? BallotReceipt::fromMap(item.asMap(), &why) : std::nullopt;
    if (receipt)
      out.push_back(std::move(*receipt));
    else
      Log::w(tag, "importEntry: a receipt is left out: " + why);
  }
  return out;
}

}  // namespace zelvor
