// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AboutController: what the "About" screen presents: the application's name, version,
// description and legal notice, the entries of its documents, and the licence list.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/check_for_update.h"

namespace zelvor {

// One of the application's documents: the entry's label and its file among the documents.
struct AboutDocument {
  const char* label;
  const char* file;
};

class AboutController : public Controller {
 public:
  static constexpr const char* kTitle = "About";
  static constexpr const char* kDescription =
      "Zelvor Vote ist der Desktop-Client für Online-Abstimmungen: Profile mit eigenen Schlüsseln, "
      "Identitätsprüfung oder Teilnahmecode, signierte Stimmzettel und Ergebnisse.";
  static constexpr const char* kLegalNotice =
      "© {{ year }} {{ author }}. Freie Software unter der GNU General Public License, Version 3 oder "
      "später.";
  static constexpr const char* kLicensesLabel = "Open source Licenses";
  // The folder of the documents among the assets.
  static constexpr const char* kDocumentsFolder = "documents/";

  AboutController() : Controller("AboutController") {}

  PackageInfo packageInfo;

  // The documents in the order of their entries.
  static const std::vector<AboutDocument>& documents();
  static const std::vector<std::string>& authors();
  // The legal notice with "{{ author }}" and "{{ year }}" (the year of now in local time) filled in.
  static std::string legalNotice(std::time_t now);

  // The installed application's information; tells the page.
  Task<void> initController();

  // A document's text; nothing when it is missing from the assets.
  static std::optional<std::string> documentText(const AboutDocument& document);
  // Shows a document on a page of its own.
  void openDocument(const AboutDocument& document);
  // Shows the list of the libraries and their licences.
  void openLicenses();
};

}  // namespace zelvor
