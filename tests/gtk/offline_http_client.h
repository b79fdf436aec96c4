// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An HttpClient for widget tests without a server: every request fails as a transport failure
// would ("offline (test)"), so pages show their offline state. When given a list, it records
// the URL of every request in it.
#include <memory>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace zelvor::gtktest {

class OfflineHttpClient : public HttpClient {
 public:
  explicit OfflineHttpClient(std::shared_ptr<std::vector<std::string>> requested = nullptr)
      : requested_(std::move(requested)) {}
  Task<HttpResult> post(std::string url, std::string, HttpHeaders) override {
    if (requested_) requested_->push_back(url);
    co_return offline();
  }
  Task<HttpResult> get(std::string url, HttpHeaders) override {
    if (requested_) requested_->push_back(url);
    co_return offline();
  }

 private:
  static HttpResult offline() {
    HttpResult r;
    r.statusText = "offline (test)";
    r.failure = HttpFailure::Transport;
    return r;
  }
  std::shared_ptr<std::vector<std::string>> requested_;
};

}  // namespace zelvor::gtktest
