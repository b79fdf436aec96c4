// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/web_module.h"

#include <dlfcn.h>

#include <string>

#include "platform/gtk/assets.h"
#include "utils/log.h"

namespace zelvor {
namespace {
const ZelvorWebApi* loaded = nullptr;
// tried makes loading a one-shot attempt: after a failure, later calls return nullptr at once
// without calling dlopen again.
bool tried = false;
}  // namespace

const ZelvorWebApi* WebModule::api() {
  if (tried) return loaded;
  tried = true;
  const std::string path = clientLibraryDir() + "/libzelvor_web.so";
  // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than at
  // a later call. RTLD_LOCAL keeps the module's symbols out of the global namespace.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* err = dlerror();
    Log::e("WebModule", "cannot load " + path + ": " + (err ? err : ""));
    return nullptr;
  }
  auto fn = reinterpret_cast<ZelvorWebApiFunc>(dlsym(handle, "zelvor_web_api"));
  const ZelvorWebApi* table = fn ? fn() : nullptr;
  // A missing entry point, a null table or a version other than the header's
  // ZELVOR_WEB_API_VERSION all count as a failed load.
  if (!table || table->version != ZELVOR_WEB_API_VERSION) {
    Log::e("WebModule", "unexpected web module at " + path);
    return nullptr;
  }
  Log::d("WebModule", "loaded " + path);
  loaded = table;
  return loaded;
}

bool WebModule::isLoaded() {
  return loaded != nullptr;
}

}  // namespace zelvor
