// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The libcurl HTTP client. Each exchange runs on the worker pool (offload) and resumes on the
// UI thread. Settings that hold for every exchange:
//  - only http and https, also for redirect targets (no file:, ftp:, ...);
//  - TLS peer and host name always verified; trust anchors are the system's, plus the PEM
//    certificates of the file named by ZELVOR_CA_FILE when it is set (added, never instead);
//  - connection time-out (TCP and TLS handshake) and a time-out from the moment a request starts
//    to be sent until its reply's head has arrived, both 15 seconds; the whole exchange must end
//    within 60 seconds, and a reply arriving slower than 1 KiB/s over 10 seconds is given up
//    (a server trickling bytes can not keep a request open);
//  - the flow's cancellation token (see async/cancellation.h) aborts a transfer in flight;
//  - redirects followed, at most 5; a POST stays a POST on 301 and 302 (a 303 turns it into a
//    GET, as HTTP says);
//  - replies larger than 8 MiB fail without being read to the end;
//  - one connection cache per worker thread, so connections to a server are kept alive;
//  - HTTP/1.1, so the reply's reason phrase is available.
// Nothing here logs request or reply contents.
#include <chrono>
#include <string>

#include "async/cancellation.h"
#include "platform/http_client.h"

namespace zelvor {

class CurlHttpClient : public HttpClient {
 public:
  static constexpr const char* tag = "CurlHttpClient";

  struct Options {
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds headTimeout{15000};
    // From the start of the exchange to the last byte of the reply.
    std::chrono::milliseconds transferTimeout{60000};
    // After the head: fewer bytes than this per second, measured over lowSpeedTime, fail.
    long lowSpeedBytesPerSecond = 1024;
    std::chrono::milliseconds lowSpeedTime{10000};
    long maxRedirects = 5;
    size_t maxBodyBytes = kMaxBodyBytes;
    // Replaces libcurl's built-in system bundle path (tests stand a CA of their own in for the
    // system's); ZELVOR_CA_FILE still adds to it.
    std::optional<std::string> systemCaBundle;
  };

  CurlHttpClient() = default;
  explicit CurlHttpClient(Options options) : options_(options) {}

  Task<HttpResult> post(std::string url, std::string body, HttpHeaders headers) override;
  Task<HttpResult> get(std::string url, HttpHeaders headers) override;
  Task<HttpResult> getWithin(std::string url, HttpHeaders headers, std::chrono::milliseconds within) override;

  // The blocking exchange (worker threads only). `body` is posted when present, else a GET.
  // A cancelled token aborts the transfer (checked while it runs).
  static HttpResult perform(const std::string& url, const std::optional<std::string>& body,
                            const HttpHeaders& headers, const Options& options,
                            const CancellationToken& cancellation = CancellationToken());
  static constexpr const char* kCancelled = "Request cancelled";

  const Options& options() const { return options_; }

 private:
  Options options_;
};

}  // namespace zelvor
