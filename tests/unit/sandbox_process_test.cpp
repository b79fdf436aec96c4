// SPDX-License-Identifier: GPL-3.0-or-later
// The sandbox test helper against a live sandbox: signed replies verify with the key the
// server announces, admin verbs work while it serves, and a restart keeps port and keys.
#include "sandbox_process.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "utils/crypt/crypto_primitives.h"
#include "utils/crypt/my_ec_crypt.h"
#include "utils/s_utils.h"
#include "utils/yaml/yaml_converter.h"

namespace zelvor::test {
namespace {

size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// POSTs text to url trusting only the sandbox's CA; the reply body, empty on failure.
std::string post(const SandboxProcess& sb, const std::string& url, const std::string& text) {
  std::string body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, sb.caFile().c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, text.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 15L);
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return status == 200 ? body : std::string();
}

// The server's concatenated keys from a details reply whose signature they verify.
std::string verifiedKeys(const std::string& body) {
  auto nl = body.find('\n');
  if (nl == std::string::npos || !body.starts_with("Signature")) return "";
  Value::Map map = YamlConverter::toMap(body);
  std::string keys = SUtils::mapText(Value(map), "Public-Key");
  std::string signature = SUtils::mapText(Value(map), "Signature");
  auto bytes = crypto::base64Decode(keys);
  if (!bytes || bytes->size() != 64) return "";
  auto pk = MyEcCrypt::createPublicKeysFromConcat(*bytes);
  return MyEcCrypt::verifySignature(body.substr(nl + 1), signature, pk.ed) ? keys : "";
}

TEST(SandboxProcessTest, ServesSignedRepliesAndKeepsStateAcrossRestart) {
  SandboxProcess sb(SandboxProcess::Use::Own);  // restarted below
  ASSERT_TRUE(sb.ok());
  const std::string request = "Message-Type: server-details-request\nInclude-Events: true\n";
  std::string keys = verifiedKeys(post(sb, sb.url(), request));
  ASSERT_FALSE(keys.empty());

  auto codes = sb.issueLotCodes("mv-2025", 2);
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(codes[0].size(), 19u);
  EXPECT_FALSE(sb.admin({"close", "--voting", "gibt-es-nicht"}).has_value());

  int port = sb.port();
  ASSERT_TRUE(sb.restart());
  EXPECT_EQ(sb.port(), port);
  EXPECT_EQ(verifiedKeys(post(sb, sb.url(), request)), keys);

  std::string list = post(sb, sb.serverListUrl(), "");
  EXPECT_NE(list.find("short_code: sandbox"), std::string::npos);
}

}  // namespace
}  // namespace zelvor::test
