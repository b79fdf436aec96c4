// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The HTTP client the core talks to servers through: POST of a text body and GET, each with
// request headers. Implementations never throw for transport or HTTP failures; they describe
// them in the result. The production client is CurlHttpClient (curl_http_client.h); tests may
// install a factory that makes fakes. The awaiting flow's cancellation token (see
// currentCancellation in async/task.h) reaches the client: a cancelled flow's transfer is
// aborted and the flow ends with OperationCancelled instead of a result.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async/task.h"

namespace zelvor {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

enum class HttpFailure {
  None,            // a reply arrived (any status)
  InvalidRequest,  // the request could not even be built (malformed URL, scheme not allowed)
  Transport,       // no usable reply: connection, time-out, certificate, size limit, redirects
};

struct HttpResult {
  // HTTP status of the final reply; absent when no reply arrived.
  std::optional<int> statusCode;
  // The reason phrase of the reply, or the description of the failure.
  std::string statusText;
  // The reply text as received; absent when no reply arrived.
  std::optional<std::string> body;
  // Header lines of the final reply, names as sent by the peer.
  HttpHeaders headers;
  HttpFailure failure = HttpFailure::None;
};

class HttpClient {
 public:
  // Replies larger than this fail the request without being read to the end.
  static constexpr size_t kMaxBodyBytes = 8 * 1024 * 1024;
  static constexpr const char* kBodyTooLarge = "Reply is larger than 8 MiB; not read";

  virtual ~HttpClient() = default;

  virtual Task<HttpResult> post(std::string url, std::string body, HttpHeaders headers) = 0;
  virtual Task<HttpResult> get(std::string url, HttpHeaders headers) = 0;
  // A GET that must be complete within `within` in all (connection, head and body); a later
  // reply fails as a transport failure. The client's own limits still hold where shorter. The
  // default keeps only those (for clients without a clock of their own, such as fakes).
  virtual Task<HttpResult> getWithin(std::string url, HttpHeaders headers, std::chrono::milliseconds within);

  // A new client: the installed factory's, or a CurlHttpClient with the standard settings.
  static std::shared_ptr<HttpClient> create();
  // Replaces the factory (tests); nullptr restores the libcurl client.
  using Factory = std::function<std::shared_ptr<HttpClient>()>;
  static void setFactory(Factory factory);
};

}  // namespace zelvor
