// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the client's own files are: the folder of libzelvor_client.so and the assets folder
// (data/assets beside lib/ in the bundle; the source tree's assets/ in a build folder).
#include <string>

namespace zelvor {

// Folder holding libzelvor_client.so.
std::string clientLibraryDir();
// Full path of an asset, e.g. assetPath("images/logo_app.png"); "" when it is nowhere.
std::string assetPath(const std::string& relative);

}  // namespace zelvor
