// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about/about_controller.h"

#include "ui/page_navigation.h"
#include "utils/asset_files.h"
#include "utils/log.h"

namespace zelvor {
namespace {

// The search resumes at at + value.size(), past the inserted text, so a value that contains the
// placeholder is not expanded again. With text "{{ year }}{{ year }}" and value "X", the first
// match is at 0, the search resumes at 1, and the result is "XX".
void replaceAll(std::string& text, std::string_view placeholder, const std::string& value) {
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

}  // namespace

const std::vector<AboutDocument>& AboutController::documents() {
  // The order of this list is the order of the entries on the page; each file name is appended to
  // kDocumentsFolder.
  static const std::vector<AboutDocument> list{
      {"View Readme", "README.md"},
      {"View Changelog", "CHANGELOG.md"},
      {"View License", "LICENSE.md"},
      {"Contributing", "CONTRIBUTING.md"},
      {"Code of conduct", "CODE_OF_CONDUCT.md"},
  };
  return list;
}

const std::vector<std::string>& AboutController::authors() {
  static const std::vector<std::string> names{"Die Entwickler von Zelvor Vote"};
  return names;
}

std::string AboutController::legalNotice(std::time_t now) {
  std::tm local{};
  // localtime_r fills local without touching shared static state; tm_year counts years from 1900,
  // hence the + 1900 below.
  localtime_r(&now, &local);
  std::string author;
  // Names are joined with ", ": {"A", "B"} gives "A, B", and a single name stands alone.
  for (const auto& name : authors()) author += (author.empty() ? "" : ", ") + name;
  std::string text = kLegalNotice;
  replaceAll(text, "{{ author }}", author);
  replaceAll(text, "{{ year }}", std::to_string(local.tm_year + 1900));
  return text;
}

Task<void> AboutController::initController() {
  // The package information is read synchronously; updateMe then lets the bound page refresh its
  // labels.
  packageInfo = PackageInfo::current();
  updateMe();
  co_return;
}

std::optional<std::string> AboutController::documentText(const AboutDocument& document) {
  return AssetFiles::readText(std::string(kDocumentsFolder) + document.file);
}

void AboutController::openDocument(const AboutDocument& document) {
  auto text = documentText(document);
  if (!text) {
    Log::w(tag, std::string("document missing: ") + document.file);
    // A missing document still opens a page, which shows a notice naming the absent file.
    text = std::string("Das Dokument ") + document.file + " fehlt in dieser Installation.";
  }
  showMarkdownPage(document.label, std::move(*text));
}

void AboutController::openLicenses() {
  auto page = pushPage<LicenseListRoute>();
  // When pushPage gives no task, nothing is awaited.
  if (!page) return;
  // The task is passed as a parameter rather than captured, so it lives in the coroutine frame and
  // not in the temporary lambda, which dies before the coroutine finishes; awaiting it only waits
  // for the licence page to close.
  spawnOwned([](Task<std::optional<NoResult>> shown) -> Task<void> { co_await std::move(shown); }(std::move(*page)));
}

}  // namespace zelvor
