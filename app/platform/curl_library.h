// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CurlLibrary: libcurl, loaded the first time an exchange needs it (dlopen of its runtime
// name), with the few functions the HTTP client calls. Start-up then maps neither libcurl nor
// the two dozen libraries it pulls in. Only the types and constants of <curl/curl.h> are used
// at compile time; nothing links libcurl.
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <string>

namespace zelvor {

struct CurlLibrary {
  // The runtime name looked up by the dynamic loader.
  static constexpr const char* kSoname = "libcurl.so.4";

  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* handle);
  void (*easy_reset)(CURL* handle);
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU* handle);
  CURLUcode (*url_set)(CURLU* handle, CURLUPart part, const char* content, unsigned int flags);
  CURLUcode (*url_get)(const CURLU* handle, CURLUPart part, char** content, unsigned int flags);
  const char* (*url_strerror)(CURLUcode code);
  void (*string_free)(void* pointer);
  // From the TLS library libcurl itself loaded, for the trust-anchor callback.
  X509_STORE* (*ssl_ctx_get_cert_store)(const SSL_CTX* context);

  // The loaded library (curl_global_init done), or nullptr when it can not be loaded; then
  // loadError() says why. Loads once; safe from any thread.
  static const CurlLibrary* get();
  static const std::string& loadError();
  // Whether get() has loaded it (start-up checks that nothing did).
  static bool isLoaded();
};

}  // namespace zelvor
