// SPDX-License-Identifier: GPL-3.0-or-later
#include "transferable/file_read.h"

#include <utility>

#include "async/async.h"
#include "utils/log.h"

namespace zelvor {

FileRead::FileRead(std::string url, OnError onError, OnSuccess onSuccess,
                   std::shared_ptr<HttpClient> client) {
  // Without an injected client, HttpClient::create is used, so a factory installed by tests
  // applies here too.
  if (!client) client = HttpClient::create();
  // _download is static and takes every argument by value, sharing only finished_, so the download
  // and its callbacks outlive this object.
  spawn(_download(std::move(url), std::move(onError), std::move(onSuccess), std::move(client), finished_),
        tag);
}

HttpHeaders FileRead::requestHeaders() {
  return {{"Access-Control-Allow-Origin", "*"},
          {"Access-Control-Allow-Credentials", "true"},
          {"Access-Control-Allow-Headers",
           "Origin,Content-Type,X-Amz-Date,Authorization,X-Api-Key,X-Amz-Security-Token,locale"},
          {"Access-Control-Allow-Methods", "POST, OPTIONS"}};
}

Task<void> FileRead::_download(std::string url, OnError onError, OnSuccess onSuccess,
                               std::shared_ptr<HttpClient> client, std::shared_ptr<bool> finished) {
  Log::d(tag, "_download url: " + url);
  HttpResult result = co_await client->get(url, requestHeaders());
  // A transport or request failure, or a reply without a status, is reported as 500 with the
  // failure description.
  if (result.failure != HttpFailure::None || !result.statusCode) {
    Log::e(tag, result.statusText);
    *finished = true;
    if (onError) onError(500, result.statusText);
    co_return;
  }
  const int status = *result.statusCode;
  // Only exactly 200 counts as success; an absent body is handed over as an empty string.
  if (status == 200) {
    *finished = true;
    if (onSuccess) onSuccess(result.body.value_or(""));
    co_return;
  }
  // Every status outside 200..299 lands here, such as 304 or 404. The body and the headers are
  // logged, and then the status and body go to onError.
  if (status < 200 || status > 299) {
    std::string headers;
    for (const auto& [name, value] : result.headers) headers += name + ": " + value + "; ";
    Log::e(tag, "data: " + result.body.value_or("") + " headers: " + headers +
                    " statusCode: " + std::to_string(status));
    *finished = true;
    if (onError) onError(status, result.body.value_or(""));
    co_return;
  }
  *finished = true;  // another 2xx reply: nothing to hand over
}

}  // namespace zelvor
