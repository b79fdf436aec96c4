// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/curl_library.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include "utils/log.h"

namespace zelvor {
namespace {

constexpr const char* kTag = "CurlLibrary";

// loadOnce makes load() run at most once; library is filled in place; loaded is set only when
// every symbol resolved and curl_global_init succeeded; loadedFlag lets isLoaded() answer without
// starting a load; error is written only inside load().
std::once_flag loadOnce;
CurlLibrary library{};
const CurlLibrary* loaded = nullptr;
std::atomic<bool> loadedFlag{false};
std::string error;

template <typename F>
bool resolve(void* handle, const char* name, F& target) {
  // A missing symbol records its name in error and leaves target unchanged. The && chain in load()
  // stops at the first false, so error names the first symbol that is missing.
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    error = std::string("libcurl lacks ") + name;
    return false;
  }
  target = reinterpret_cast<F>(symbol);
  return true;
}

void load() {
  // Local: the names stay out of the global scope, where they could shadow others' lookups.
  void* handle = dlopen(CurlLibrary::kSoname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = std::string("cannot load ") + CurlLibrary::kSoname + ": " + (why ? why : "");
    Log::e(kTag, error);
    return;
  }
  CurlLibrary& c = library;
  const bool ok =
      resolve(handle, "curl_global_init", c.global_init) && resolve(handle, "curl_easy_init", c.easy_init) &&
      resolve(handle, "curl_easy_cleanup", c.easy_cleanup) &&
      resolve(handle, "curl_easy_reset", c.easy_reset) &&
      resolve(handle, "curl_easy_setopt", c.easy_setopt) &&
      resolve(handle, "curl_easy_perform", c.easy_perform) &&
      resolve(handle, "curl_easy_getinfo", c.easy_getinfo) &&
      resolve(handle, "curl_easy_strerror", c.easy_strerror) &&
      resolve(handle, "curl_slist_append", c.slist_append) &&
      resolve(handle, "curl_slist_free_all", c.slist_free_all) && resolve(handle, "curl_url", c.url) &&
      resolve(handle, "curl_url_cleanup", c.url_cleanup) && resolve(handle, "curl_url_set", c.url_set) &&
      resolve(handle, "curl_url_get", c.url_get) && resolve(handle, "curl_url_strerror", c.url_strerror) &&
      resolve(handle, "curl_free", c.string_free) &&
      // Found among libcurl's own dependencies (the handle's search scope).
      resolve(handle, "SSL_CTX_get_cert_store", c.ssl_ctx_get_cert_store);
  // Some fields of library may already be filled, but loaded stays nullptr, so callers never see a
  // half-resolved table.
  if (!ok) {
    Log::e(kTag, error);
    dlclose(handle);
    return;
  }
  // curl_global_init runs before the table is published, so no caller can use libcurl
  // uninitialised.
  if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    error = "curl_global_init failed";
    Log::e(kTag, error);
    return;  // the handle stays open: libcurl may hold partial state
  }
  Log::d(kTag, std::string("loaded ") + CurlLibrary::kSoname);
  // loaded is set before the release store. This pairs with the acquire load in isLoaded().
  loaded = &library;
  loadedFlag.store(true, std::memory_order_release);
}

}  // namespace

const CurlLibrary* CurlLibrary::get() {
  // Concurrent first callers block until load() returns. A failed load is not retried: every later
  // call returns the same nullptr.
  std::call_once(loadOnce, load);
  return loaded;
}

const std::string& CurlLibrary::loadError() {
  get();
  // get() ran first, so error is final here. It is empty after a successful load.
  return error;
}

bool CurlLibrary::isLoaded() {
  // Does not trigger a load; it only reports whether one has already succeeded.
  return loadedFlag.load(std::memory_order_acquire);
}

}  // namespace zelvor
