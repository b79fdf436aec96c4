// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The servers offered for selection: the address of the server list service (named by the
// asset server_list.txt, a JSON object with "URL"; ZELVOR_SERVER_LIST_URL overrides it) and
// the servers its reply lists.
#include <memory>
#include <string>
#include <vector>

#include "async/task.h"
#include "objects/api_server.h"
#include "platform/http_client.h"
#include "utils/value/value.h"

namespace zelvor {

class ServerListService {
 public:
  // The log lines keep the name of the record they were written for.
  static constexpr const char* tag = "ApiServer";

  // The servers from the server list service. Empty when the request fails; a missing or
  // broken asset file gives the default address ("https://"). client: nullptr for
  // HttpClient::create().
  static Task<std::vector<std::shared_ptr<ApiServer>>> createServerListFromAssetUrl(
      std::shared_ptr<HttpClient> client = nullptr);
  // The address of the server list service as createServerListFromAssetUrl uses it.
  static std::string serverListServiceUrl();
  // The servers of a server list reply's `Server-List`, in order; malformed records skipped.
  static std::vector<std::shared_ptr<ApiServer>> serverListFromReply(const Value::Map& body);
};

}  // namespace zelvor
