// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about/license_list_controller.h"

#include <algorithm>

#include "ui/page_navigation.h"

namespace zelvor {

void LicenseListController::initController() {
  libraries = LicenseCatalog::load();
  loaded = true;
  updateMe();
}

std::string LicenseListController::licenseDocument(const LibraryLicense& library, const std::string& text) {
  // A fence longer than any run of backticks in the text, so the text cannot end the block.
  size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<size_t>(3, longest + 1), '`');
  return "**" + library.name + "** " + library.version + " — " + library.license + "\n\n" + fence + "\n" + text +
         (text.empty() || text.back() == '\n' ? "" : "\n") + fence + "\n";
}

void LicenseListController::openLicense(const LibraryLicense& library) {
  const auto text = LicenseCatalog::text(library);
  showMarkdownPage(library.name, licenseDocument(library, text.value_or("Der Lizenztext fehlt in dieser Installation.")));
}

}  // namespace zelvor
