// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server list request: an empty body posted with the usual headers, unsigned, to the
// address of the server list service. The reply's Server-List names the servers on offer.
#include <memory>
#include <string>

#include "async/task.h"
#include "objects/server_response.h"
#include "platform/http_client.h"

namespace zelvor {

Task<ServerResponse> serverListRequest(std::string url, std::string loc = "createServerListFromAssetUrl",
                                       std::shared_ptr<HttpClient> client = nullptr);

}  // namespace zelvor
