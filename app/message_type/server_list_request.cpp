// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_type/server_list_request.h"

#include <utility>

#include "controller/http_controller.h"

namespace zelvor {

// A fresh HttpController wraps the client for this one call; the body is empty and loc is passed
// on unchanged to sendToServer.
Task<ServerResponse> serverListRequest(std::string url, std::string loc, std::shared_ptr<HttpClient> client) {
  HttpController http(std::move(client));
  ServerResponse response = co_await http.sendToServer(std::move(url), "", std::move(loc));
  co_return response;
}

}  // namespace zelvor
