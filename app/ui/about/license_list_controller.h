// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LicenseListController: the libraries the client uses with their versions and licences; a tap
// shows an entry's licence text on a page of its own.
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/license_catalog.h"

namespace zelvor {

class LicenseListController : public Controller {
 public:
  static constexpr const char* kTitle = "Open source Licenses";
  static constexpr const char* kEmpty = "Die Lizenzliste fehlt in dieser Installation.";

  LicenseListController() : Controller("LicenseListController") {}

  std::vector<LibraryLicense> libraries;
  bool loaded = false;

  // Reads the catalogue (after the page's first frame) and tells the page.
  void initController();
  // The entry's licence text as a document: the text as it stands, in a code block.
  static std::string licenseDocument(const LibraryLicense& library, const std::string& text);
  // Shows the entry's licence text.
  void openLicense(const LibraryLicense& library);
};

}  // namespace zelvor
