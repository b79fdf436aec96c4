// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Downloads a text by HTTP GET and hands it to a callback. The download starts when the object
// is made; the callbacks run on the UI thread. The object may be dropped before the download
// ends: the callbacks are still called.
//   status 200                -> onSuccess(body)
//   other 2xx                 -> nothing is called
//   failure with a reply      -> onError(status, body)       (logged at error level)
//   failure without a reply   -> onError(500, description)  (logged at error level)
#include <functional>
#include <memory>
#include <string>

#include "async/task.h"
#include "platform/http_client.h"

namespace zelvor {

class FileRead {
 public:
  static constexpr const char* tag = "FileRead";
  using OnError = std::function<void(int statusCode, const std::string& text)>;
  using OnSuccess = std::function<void(const std::string& data)>;

  FileRead(std::string url, OnError onError, OnSuccess onSuccess,
           std::shared_ptr<HttpClient> client = nullptr);

  // True once the download has ended and its callback (if any) has run.
  bool finished() const { return *finished_; }

  // The headers of the GET.
  static HttpHeaders requestHeaders();

 private:
  static Task<void> _download(std::string url, OnError onError, OnSuccess onSuccess,
                              std::shared_ptr<HttpClient> client, std::shared_ptr<bool> finished);

  std::shared_ptr<bool> finished_ = std::make_shared<bool>(false);
};

}  // namespace zelvor
