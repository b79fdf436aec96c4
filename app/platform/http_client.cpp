// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/http_client.h"

#include <mutex>

#include "platform/curl_http_client.h"

namespace zelvor {

namespace {
std::mutex& factoryMutex() {
  static std::mutex m;
  return m;
}
HttpClient::Factory& factory() {
  static HttpClient::Factory f;
  return f;
}
}  // namespace

std::shared_ptr<HttpClient> HttpClient::create() {
  // The factory is copied under the lock and called after it is released, so a factory that itself
  // calls create or setFactory does not block on this non-recursive mutex.
  Factory f;
  {
    std::lock_guard lock(factoryMutex());
    f = factory();
  }
  if (f) return f();
  // With no factory installed, or after setFactory(nullptr), every call builds a new libcurl
  // client.
  return std::make_shared<CurlHttpClient>();
}

// The time limit is ignored here; only overriding clients enforce it.
Task<HttpResult> HttpClient::getWithin(std::string url, HttpHeaders headers, std::chrono::milliseconds) {
  co_return co_await get(std::move(url), std::move(headers));
}

void HttpClient::setFactory(Factory f) {
  std::lock_guard lock(factoryMutex());
  factory() = std::move(f);
}

}  // namespace zelvor
