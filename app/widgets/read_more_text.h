// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ReadMoreText: a long text shown collapsed to three lines (or 240 characters) with
// "… Show more", and expanded with " Show less"; the link toggles. The cut is measured with
// Pango at the width the text gets.
#include <gtkmm.h>

#include <string>

namespace zelvor {

enum class TrimMode { Length, Line };

class ReadMoreText : public Gtk::Label {
 public:
  static constexpr int collapsedLength = 240;
  static constexpr int collapsedLines = 3;
  static constexpr const char* kShowMore = "Show more";
  static constexpr const char* kShowLess = " Show less";
  static constexpr const char* kDelimiter = "\u2026 ";

  explicit ReadMoreText(std::string data, TrimMode trimMode = TrimMode::Line);

  void setData(std::string data);
  bool collapsed() const { return collapsed_; }
  // Flips collapsed and lays the text out again (what the link does).
  void _onTapLink();
  // Number of lines the full text needs at width (for tests and diagnostics).
  int fullLineCount(int width);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void layoutFor(int width);
  std::string data_;
  TrimMode trimMode_;
  bool collapsed_ = true;
  int laidOutWidth_ = -1;
};

}  // namespace zelvor
