// SPDX-License-Identifier: GPL-3.0-or-later
#include "objects/server_list_service.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "message_type/server_list_request.h"
#include "objects/record_reader.h"
#include "utils/asset_files.h"
#include "utils/log.h"

namespace zelvor {

std::string ServerListService::serverListServiceUrl() {
  if (const char* env = std::getenv("ZELVOR_SERVER_LIST_URL"); env && *env) return env;
  const auto text = AssetFiles::readText("server_list.txt");
  if (!text) {
    Log::w(tag, "createServerListFromAssetUrl: no server list file => https://");
    return "https://";
  }
  Log::d(tag, "serverData from asset: " + *text);
  // With exceptions off, bad JSON gives a discarded value instead of throwing.
  const nlohmann::json data = nlohmann::json::parse(*text, nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    Log::w(tag, "createServerListFromAssetUrl: the server list file is no JSON object => https://");
    return "https://";
  }
  const auto url = data.find("URL");
  // A missing or non-string URL falls back without a log line, unlike the two cases above.
  if (url == data.end() || !url->is_string()) return "https://";
  return url->get<std::string>();
}

// A reply without `Server-List`, or with a null one, gives an empty list silently; a non-list is
// warned about.
std::vector<std::shared_ptr<ApiServer>> ServerListService::serverListFromReply(const Value::Map& body) {
  std::vector<std::shared_ptr<ApiServer>> servers;
  const Value* list = body.find("Server-List");
  if (!list || list->isNull()) return servers;
  if (!list->isList()) {
    Log::w(tag, "createServerListFromAssetUrl: Server-List is no list => no servers");
    return servers;
  }
  for (const Value& item : list->asList()) {
    // Each item gets its own reader, so a malformed record skips only itself and never the rest.
    RecordReader r(item, "Server-List item");
    r.requireMap();
    const std::string host = r.requiredText("name");
    const std::string shortCode = r.textOf("short_code", "");
    const std::string description = r.textOf("description", "");
    const std::string keyManager = r.text("key_manager", "");
    if (!r.ok() || host.empty()) {
      Log::e(tag,
             "createServerListFromAssetUrl: server record skipped: " + (r.ok() ? "empty name" : r.error()));
      continue;
    }
    auto server = std::make_shared<ApiServer>("https://" + host);
    server->shortCode = shortCode;
    server->description = description;
    server->keyManagerUrl = keyManager;
    server->fromServerList = true;
    servers.push_back(std::move(server));
  }
  return servers;
}

Task<std::vector<std::shared_ptr<ApiServer>>> ServerListService::createServerListFromAssetUrl(
    std::shared_ptr<HttpClient> client) {
  const std::string url = serverListServiceUrl();
  Task<ServerResponse> request = serverListRequest(url, "createServerListFromAssetUrl", std::move(client));
  ServerResponse response = co_await std::move(request);
  std::vector<std::shared_ptr<ApiServer>> servers;
  // A failed response, or one without a body map, gives an empty list; isOk has already logged
  // why.
  if (response.isOk("createServerListFromAssetUrl") && response.bodyMap) {
    servers = serverListFromReply(*response.bodyMap);
  }
  co_return servers;
}

}  // namespace zelvor
