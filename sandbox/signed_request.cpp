// SPDX-License-Identifier: GPL-3.0-or-later
#include "signed_request.h"

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor::sandbox {

// Checks run in order (signature line, YAML shape, Message-Type, then the optional From and
// Public-Key), and the first failure sets *failure and returns nullopt, so failure must not be
// null.
std::optional<SignedRequest> SignedRequest::parse(std::string_view body, std::string* failure) {
  SignedRequest req;
  std::string_view yamlText = body;
  std::string& signature = req.signature;
  // Any body beginning with "Signature", even "Signatures: x", is taken to carry a signature line,
  // and that line must then read as a map with a text Signature entry.
  if (body.starts_with("Signature")) {
    auto nl = body.find('\n');
    if (nl == std::string_view::npos) {
      *failure = "Die Nachricht besteht nur aus einer Signaturzeile.";
      return std::nullopt;
    }
    std::string_view first = body.substr(0, nl);
    // A CRLF line end leaves '\r' at the end of the first line; dropping it keeps it out of the
    // YAML parse.
    if (first.ends_with('\r')) first.remove_suffix(1);
    std::string error;
    auto line = YamlConverter::parse(first, &error);
    if (!line || !line->isMap() || !line->get("Signature") || !line->get("Signature")->isText()) {
      *failure = "Die Signaturzeile ist nicht lesbar.";
      return std::nullopt;
    }
    signature = SUtils::trim(line->get("Signature")->asText());
    // The signed text is the raw bytes after the first newline, kept as a view, so verification
    // sees exactly what was sent and not a re-serialised map.
    yamlText = body.substr(nl + 1);
    req.isSigned = true;
  }
  std::string error;
  auto doc = YamlConverter::parse(yamlText, &error);
  if (!doc) {
    *failure = "Die Nachricht ist kein gültiges YAML: " + error;
    return std::nullopt;
  }
  if (!doc->isMap()) {
    *failure = "Die Nachricht ist keine YAML-Map.";
    return std::nullopt;
  }
  req.map = doc->asMap();
  const Value* type = req.map.find("Message-Type");
  if (!type || !type->isText() || SUtils::trim(type->asText()).empty()) {
    *failure = "Pflichtfeld fehlt: Message-Type";
    return std::nullopt;
  }
  req.messageType = SUtils::trim(type->asText());

  if (auto from = req.text("From")) {
    auto at = from->rfind('@');
    // The last "@" splits: "anna@host" gives "anna", "a@b@c" gives "a@b", and a value without "@"
    // is taken whole.
    req.fromId = at == std::string::npos ? *from : from->substr(0, at);
  }
  if (const Value* pk = req.map.find("Public-Key")) {
    if (!pk->isText()) {
      *failure = "Public-Key muss ein Text sein.";
      return std::nullopt;
    }
    req.publicKeyText = SUtils::trim(pk->asText());
    auto bytes = crypto::base64Decode(req.publicKeyText);
    // A key that is not Base64 or not 64 bytes is no failure: the request is still returned, with
    // keysValid false.
    if (bytes && bytes->size() == 64) {
      req.keys = MyEcCrypt::createPublicKeysFromConcat(*bytes);
      req.keys.x.kind = KeyKind::X25519;
      req.keysValid = true;
    }
  }
  if (req.isSigned) {
    // The signature is checked against keys.ed from this same message's Public-Key; a signed
    // request without a usable key gets false, and unsigned ones keep false.
    req.signatureValid = req.keysValid && MyEcCrypt::verifySignature(yamlText, signature, req.keys.ed);
  }
  return req;
}

std::optional<std::string> SignedRequest::text(std::string_view key) const {
  const Value* v = map.find(key);
  if (!v) return std::nullopt;
  if (v->isText()) return SUtils::trim(v->asText());
  // An integer value comes back as its decimal text, e.g. 42 as "42"; booleans, null, lists and
  // maps give nullopt.
  if (v->isInt()) return std::to_string(v->asInt());
  return std::nullopt;
}

bool SignedRequest::flag(std::string_view key) const {
  const Value* v = map.find(key);
  if (!v) return false;
  if (v->isBool()) return v->asBool();
  // Only a boolean or the exact trimmed text "true" counts; "True" or the integer 1 give false.
  return v->isText() && SUtils::trim(v->asText()) == "true";
}

}  // namespace zelvor::sandbox
