// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/curl_http_client.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "async/async.h"
#include "platform/curl_library.h"
#include "utils/log.h"

namespace zelvor {

namespace {

using Clock = std::chrono::steady_clock;

// One easy handle per worker thread: its connection cache keeps connections alive between the
// exchanges that thread runs. It is reset (options only) before every exchange.
struct ThreadHandle {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  explicit ThreadHandle(const CurlLibrary* library) : curl(library) { handle = curl->easy_init(); }
  ~ThreadHandle() {
    if (handle) curl->easy_cleanup(handle);
  }
};

CURL* threadHandle(const CurlLibrary& curl) {
  // thread_local: each worker thread makes its handle on first use and cleans it up when the
  // thread exits.
  thread_local ThreadHandle holder(&curl);
  return holder.handle;
}

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The certificates of ZELVOR_CA_FILE; empty when unset or unreadable (logged).
std::vector<X509Ptr> extraTrustAnchors() {
  std::vector<X509Ptr> certs;
  // Read again for every exchange, so a changed file takes effect from the next request on.
  const char* path = std::getenv("ZELVOR_CA_FILE");
  if (!path || !*path) return certs;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path, "r"), &BIO_free);
  if (!bio) {
    Log::w(CurlHttpClient::tag, std::string("ZELVOR_CA_FILE can not be read: ") + path);
    ERR_clear_error();
    return certs;
  }
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) certs.emplace_back(cert);
  ERR_clear_error();  // the end of the file reads as an error
  // PEM_read_bio_X509 also stops at a malformed block; the certificates read before it are kept.
  if (certs.empty()) Log::w(CurlHttpClient::tag, std::string("ZELVOR_CA_FILE holds no certificate: ") + path);
  return certs;
}

// Adds the extra anchors to the store curl has already filled with the system's.
CURLcode addTrustAnchors(CURL*, void* sslCtx, void* userData) {
  // userData is the anchors vector that perform hands over through CURLOPT_SSL_CTX_DATA.
  auto* certs = static_cast<std::vector<X509Ptr>*>(userData);
  X509_STORE* store = CurlLibrary::get()->ssl_ctx_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
  if (!store) return CURLE_SSL_CERTPROBLEM;
  for (const auto& cert : *certs) X509_STORE_add_cert(store, cert.get());  // a duplicate is harmless
  // Empties OpenSSL's per-thread error queue so a later check on this thread does not see errors
  // left by the adds.
  ERR_clear_error();
  return CURLE_OK;
}

// Connecting until a request is sent, AwaitingHead until a final head ends, then HeadArrived;
// onPrereq sets AwaitingHead again for every redirect.
enum class Phase { Connecting, AwaitingHead, HeadArrived };

// The state of one perform call, kept on its stack and shared by the four callbacks through their
// user data; the flags record which callback aborted, so perform can name the cause.
struct Exchange {
  const CurlHttpClient::Options* options = nullptr;
  const CancellationToken* cancellation = nullptr;
  Phase phase = Phase::Connecting;
  // The transfer time-out counts from here, so connecting and every redirect use up the same
  // budget.
  Clock::time_point started = Clock::now();
  Clock::time_point sendStarted;
  // The low-speed window: since when, and the bytes read at its start.
  bool windowOpen = false;
  Clock::time_point windowStart;
  curl_off_t windowBytes = 0;
  bool cancelled = false;
  bool headTimedOut = false;
  bool transferTimedOut = false;
  bool tooSlow = false;
  bool bodyTooLarge = false;
  long lastStatus = 0;
  std::string reason;
  HttpHeaders headers;
  std::string body;
};

// Called right before each request (the first and every redirect) is sent.
int onPrereq(void* userData, char*, char*, int, int) {
  auto* ex = static_cast<Exchange*>(userData);
  // Each request restarts the head time-out and closes the low-speed window; the transfer time-out
  // keeps counting from the start.
  ex->phase = Phase::AwaitingHead;
  ex->sendStarted = Clock::now();
  ex->windowOpen = false;
  return CURL_PREREQFUNC_OK;
}

size_t onHeader(char* data, size_t size, size_t count, void* userData) {
  auto* ex = static_cast<Exchange*>(userData);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // A prefix test: curl hands over each head line separately, the status line included.
  if (line.rfind("HTTP/", 0) == 0) {
    // A new reply begins (also after a redirect or an interim 1xx reply).
    ex->headers.clear();
    ex->reason.clear();
    // E.g. "HTTP/1.1 404 Not Found": sp1 = 8, strtol reads 404 and stops at the space, sp2 = 12,
    // reason "Not Found"; "HTTP/2 200" gives 200 with an empty reason.
    const size_t sp1 = line.find(' ');
    if (sp1 != std::string::npos) {
      const size_t sp2 = line.find(' ', sp1 + 1);
      ex->lastStatus = std::strtol(line.c_str() + sp1 + 1, nullptr, 10);
      if (sp2 != std::string::npos) ex->reason = line.substr(sp2 + 1);
    }
  } else if (line.empty()) {
    // The end of a head. An interim 1xx reply is not the reply's head.
    if (ex->lastStatus >= 200) ex->phase = Phase::HeadArrived;
  } else {
    // "Content-Type:  text/html" becomes the pair (Content-Type, text/html); a line without a
    // colon is dropped.
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      ex->headers.emplace_back(line.substr(0, colon), line.substr(v));
    }
  }
  // Returning less than n would make curl abort the transfer.
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* userData) {
  auto* ex = static_cast<Exchange*>(userData);
  const size_t n = size * count;
  // The whole chunk must fit: with the 8 MiB limit and a body 100 bytes short of it, a 200-byte
  // chunk fails the exchange.
  if (ex->body.size() + n > ex->options->maxBodyBytes) {
    ex->bodyTooLarge = true;
    return 0;  // aborts the transfer
  }
  ex->body.append(data, n);
  return n;
}

// Called about once a second, and whenever data moves. A non-zero result aborts the transfer.
int onProgress(void* userData, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(userData);
  const auto& options = *ex->options;
  // Cancellation is checked first, so a cancelled flow is reported as cancelled even when a
  // time-out has also passed.
  if (ex->cancellation && ex->cancellation->isCancelled()) {
    ex->cancelled = true;
    return 1;
  }
  const auto now = Clock::now();
  if (now - ex->started > options.transferTimeout) {
    ex->transferTimedOut = true;
    return 1;
  }
  // Only while awaiting a head; the connecting phase is bounded by CURLOPT_CONNECTTIMEOUT_MS
  // instead.
  if (ex->phase == Phase::AwaitingHead && now - ex->sendStarted > options.headTimeout) {
    ex->headTimedOut = true;
    return 1;
  }
  // The first call after the head opens a window at the bytes received so far. A call at least
  // lowSpeedTime later compares: with 1024 B/s and 10.5 s elapsed, at least 10752 more bytes must
  // have arrived, or the transfer is aborted; otherwise a new window starts now.
  if (ex->phase == Phase::HeadArrived) {
    if (!ex->windowOpen) {
      ex->windowOpen = true;
      ex->windowStart = now;
      ex->windowBytes = received;
    } else if (now - ex->windowStart >= options.lowSpeedTime) {
      const double elapsed = std::chrono::duration<double>(now - ex->windowStart).count();
      if (static_cast<double>(received - ex->windowBytes) < options.lowSpeedBytesPerSecond * elapsed) {
        ex->tooSlow = true;
        return 1;
      }
      ex->windowStart = now;
      ex->windowBytes = received;
    }
  }
  return 0;
}

// Whole seconds print as integers and others as decimals: 15000 gives "15", 1500 gives "1.5".
std::string seconds(std::chrono::milliseconds ms) {
  const auto s = ms.count() / 1000;
  const auto rest = ms.count() % 1000;
  if (rest == 0) return std::to_string(s);
  std::ostringstream out;
  out << static_cast<double>(ms.count()) / 1000.0;
  return out.str();
}

// The description travels in statusText; no status code is set.
HttpResult failure(HttpFailure kind, std::string description) {
  HttpResult r;
  r.failure = kind;
  r.statusText = std::move(description);
  return r;
}

// Checks the address before curl sees it: it must parse and use http or https.
std::optional<std::string> checkUrl(const CurlLibrary& curl, const std::string& url) {
  CURLU* u = curl.url();
  if (!u) return std::string("out of memory");
  std::optional<std::string> problem;
  // CURLU_NON_SUPPORT_SCHEME lets any scheme parse, so the message below can name the rejected
  // scheme instead of giving a generic parse error.
  const CURLUcode rc = curl.url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) {
    problem = std::string("invalid URL (") + curl.url_strerror(rc) + ")";
  } else {
    char* scheme = nullptr;
    char* host = nullptr;
    curl.url_get(u, CURLUPART_SCHEME, &scheme, 0);
    curl.url_get(u, CURLUPART_HOST, &host, 0);
    const std::string s = scheme ? scheme : "";
    if (s != "http" && s != "https") {
      problem = "unsupported URL scheme '" + s + "'";
    } else if (!host || !*host) {
      problem = "URL without host";
    }
    curl.string_free(scheme);
    curl.string_free(host);
  }
  curl.url_cleanup(u);
  return problem;
}

}  // namespace

HttpResult CurlHttpClient::perform(const std::string& url, const std::optional<std::string>& body,
                                   const HttpHeaders& headers, const Options& options,
                                   const CancellationToken& cancellation) {
  const CurlLibrary* library = CurlLibrary::get();
  if (!library)
    return failure(HttpFailure::Transport, "HTTP client not available: " + CurlLibrary::loadError());
  const CurlLibrary& lib = *library;
  if (auto problem = checkUrl(lib, url)) return failure(HttpFailure::InvalidRequest, *problem);
  // Checked before the handle is touched, so a flow that is already cancelled costs no connection.
  if (cancellation.isCancelled()) return failure(HttpFailure::Transport, kCancelled);

  CURL* curl = threadHandle(lib);
  if (!curl) return failure(HttpFailure::InvalidRequest, "HTTP client could not be created");
  // Options from this thread's previous exchange must not carry over into this one.
  lib.easy_reset(curl);

  Exchange ex;
  ex.options = &options;
  ex.cancellation = &cancellation;
  // Zeroed so that an empty first byte means curl wrote no detail; it is read below when the
  // exchange fails.
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  // Must outlive easy_perform, because CURLOPT_SSL_CTX_DATA points at it.
  std::vector<X509Ptr> anchors = extraTrustAnchors();

  curl_slist* headerList = nullptr;
  for (const auto& [name, value] : headers) {
    headerList = lib.slist_append(headerList, (name + ": " + value).c_str());
  }
  // No "Expect: 100-continue" round trip before larger bodies.
  headerList = lib.slist_append(headerList, "Expect:");
  // Frees the list at the end of perform, after the handle's pointer to it has been cleared.
  std::unique_ptr<curl_slist, decltype(lib.slist_free_all)> headerGuard(headerList, lib.slist_free_all);

  lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
  // checkUrl only sees the first address; these two also hold for every redirect target.
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Stops libcurl from using signals, which do not work with handles on several threads.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  lib.easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
  lib.easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);

  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, options.maxRedirects);
  lib.easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_301 | CURL_REDIR_POST_302));

  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options.systemCaBundle) lib.easy_setopt(curl, CURLOPT_CAINFO, options.systemCaBundle->c_str());
  if (!anchors.empty()) {
    // The callback runs before libcurl fills the store with the system's anchors (it adds to the
    // same store afterwards). A cached store would instead replace ours, and is shared between
    // handles, so this exchange builds its own.
    lib.easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    lib.easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addTrustAnchors);
    lib.easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &anchors);
  }

  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  lib.easy_setopt(curl, CURLOPT_PREREQFUNCTION, onPrereq);
  lib.easy_setopt(curl, CURLOPT_PREREQDATA, &ex);
  // Without this the progress callback never runs, and cancellation, the head and transfer
  // time-outs and the low-speed check would go with it.
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);

  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
  // Lets curl fail at once when a Content-Length above the limit is announced; onBody covers
  // replies without one.
  lib.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));

  if (body) {
    lib.easy_setopt(curl, CURLOPT_POST, 1L);
    // The size is given, so the body is sent whole even when it holds zero bytes; POSTFIELDS
    // points into the caller's string without copying it.
    lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    lib.easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
  } else {
    lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }

  const CURLcode rc = lib.easy_perform(curl);
  // The handle outlives this exchange: drop every pointer into this frame.
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  lib.easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  lib.easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);

  if (rc != CURLE_OK) {
    // The callbacks' flags come before curl's code, which after an abort only says that a callback
    // stopped the transfer.
    if (ex.cancelled) return failure(HttpFailure::Transport, kCancelled);
    if (ex.transferTimedOut) {
      return failure(HttpFailure::Transport, "Reply took too long: not complete within " +
                                                 seconds(options.transferTimeout) + " seconds");
    }
    if (ex.tooSlow) {
      return failure(HttpFailure::Transport,
                     "Reply took too long: less than " + std::to_string(options.lowSpeedBytesPerSecond) +
                         " bytes per second over " + seconds(options.lowSpeedTime) + " seconds");
    }
    if (ex.headTimedOut) {
      return failure(HttpFailure::Transport,
                     "No reply from server within " + seconds(options.headTimeout) + " seconds");
    }
    // Either onBody ran out of room or curl refused an announced length.
    if (ex.bodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED)
      return failure(HttpFailure::Transport, kBodyTooLarge);
    // The error buffer is more specific than the generic text easy_strerror gives for the code.
    std::string description = errorBuffer[0] ? errorBuffer : lib.easy_strerror(rc);
    // Only a malformed URL counts as an invalid request; every other code is a transport failure.
    const HttpFailure kind = rc == CURLE_URL_MALFORMAT ? HttpFailure::InvalidRequest : HttpFailure::Transport;
    return failure(kind, description);
  }

  // Any status, 4xx and 5xx included, comes back as a reply, not a failure. The reason and headers
  // are those of the last head read, which after redirects is the final reply's.
  long status = 0;
  lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  HttpResult result;
  result.statusCode = static_cast<int>(status);
  result.statusText = std::move(ex.reason);
  result.body = std::move(ex.body);
  result.headers = std::move(ex.headers);
  return result;
}

namespace {
// The blocking part of one exchange, as a plain object: the coroutines below only move it.
struct Job {
  // Owns copies of every argument, so the references that perform takes point into the job.
  std::string url;
  std::optional<std::string> body;
  HttpHeaders headers;
  CurlHttpClient::Options options;
  CancellationToken cancellation;
  HttpResult operator()() const { return CurlHttpClient::perform(url, body, headers, options, cancellation); }
};
}  // namespace

Task<HttpResult> CurlHttpClient::post(std::string url, std::string body, HttpHeaders headers) {
  // The flow's token reaches the transfer; when it is cancelled the awaiting flow ends as well.
  CancellationToken cancellation = co_await currentCancellation();
  // The body is wrapped in an optional, so even an empty string is posted rather than sent as a
  // GET.
  Job job{std::move(url), std::move(body), std::move(headers), options_, std::move(cancellation)};
  HttpResult result = co_await offload(std::move(job));
  co_return result;
}

Task<HttpResult> CurlHttpClient::get(std::string url, HttpHeaders headers) {
  CancellationToken cancellation = co_await currentCancellation();
  Job job{std::move(url), std::nullopt, std::move(headers), options_, std::move(cancellation)};
  HttpResult result = co_await offload(std::move(job));
  co_return result;
}

Task<HttpResult> CurlHttpClient::getWithin(std::string url, HttpHeaders headers,
                                           std::chrono::milliseconds within) {
  CancellationToken cancellation = co_await currentCancellation();
  // A copy is made per call, and within caps each time limit. For example, 5000 ms gives 5 s for
  // connect, head and the whole transfer, while 30 s leaves connect and head at 15 s and cuts the
  // transfer to 30 s; the low-speed rule stays.
  Options options = options_;
  options.connectTimeout = std::min(options.connectTimeout, within);
  options.headTimeout = std::min(options.headTimeout, within);
  options.transferTimeout = std::min(options.transferTimeout, within);
  Job job{std::move(url), std::nullopt, std::move(headers), options, std::move(cancellation)};
  HttpResult result = co_await offload(std::move(job));
  co_return result;
}

}  // namespace zelvor
