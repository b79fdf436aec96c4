// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gtk/assets.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {

std::string clientLibraryDir() {
  Dl_info info{};
  // dladdr on one of this library's own functions gives the path of the shared object that
  // contains this code. It falls back to "." when that path can't be found.
  if (dladdr(reinterpret_cast<void*>(&clientLibraryDir), &info) == 0 || !info.dli_fname) return ".";
  std::error_code ec;
  fs::path lib = fs::canonical(info.dli_fname, ec);
  // canonical resolves symlinks, so the parent is the real folder. When it fails, the raw path is
  // used.
  if (ec) lib = info.dli_fname;
  return lib.parent_path().string();
}

std::string assetPath(const std::string& relative) {
  std::vector<fs::path> roots;
  // A non-empty ZELVOR_ASSETS_DIR is searched before the bundle folder.
  if (const char* env = std::getenv("ZELVOR_ASSETS_DIR"); env && *env) roots.emplace_back(env);
  roots.push_back(fs::path(clientLibraryDir()) / ".." / "data" / "assets");  // the bundle
  std::error_code ec;
  for (const auto& root : roots) {
    const fs::path p = root / relative;
    // The first root that has the file wins. A filesystem error counts as not found.
    if (fs::exists(p, ec)) return p.lexically_normal().string();
  }
  Log::w("assets", "asset not found: " + relative);
  return "";
}

}  // namespace zelvor
