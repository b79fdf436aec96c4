// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VoteButton: what round and square vote buttons share. It is a toggle button drawn entirely
// with cairo: its active state is the chosen vote, so screen readers hear "checked" (the
// participant's click does not toggle it; the ballot decides what is chosen). A row's buttons
// are radio buttons to assistive technology, a button without an action is an image with a
// name, and the chosen one carries a dark outline besides its full colour.
#include <gtkmm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ui/voting/widgets/voting_icon_widget.h"

namespace zelvor {

class VoteButton : public Gtk::ToggleButton {
 public:
  VoteButton(const VotingIconWidget& preset, std::optional<int64_t> value, std::function<void()> onTap,
             std::string label, std::optional<bool> selected, uint32_t fill);

  std::optional<int64_t> value() const { return value_; }
  const std::string& label() const { return label_; }
  const VotingIconWidget& preset() const { return preset_; }
  // Given only inside a row; none in the pop-up and on the vote line.
  std::optional<bool> selected() const { return selected_; }
  bool decreaseTransparency() const { return preset_.decreaseTransparency(selected_); }
  bool hasAction() const { return static_cast<bool>(onTap_); }
  // The fill as drawn (ARGB), at half opacity when faded.
  uint32_t fillColor() const;
  uint32_t labelColor() const { return labelColor_; }

  // A row marks the chosen button anew without being rebuilt.
  void setSelected(bool selected);

  static constexpr double kOutlineWidth = 2.5;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_clicked() override;
  // The button's shape inside the rectangle (x, y, w, h), as a path.
  virtual void shapePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h) = 0;
  // Image and label inside the shape's rectangle.
  virtual void drawContent(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                           double h) = 0;
  // Room kept around the shape for the shadow and the focus ring.
  double margin() const;
  static void setSource(const Cairo::RefPtr<Cairo::Context>& cr, uint32_t argb);
  // Draws text centred on (cx, cy), bold at the given pixel size.
  void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double pixelSize,
                uint32_t argb, double cx, double cy, double* width = nullptr);

  uint32_t labelColor_ = 0xFF000000;

 private:
  void applyState();
  VotingIconWidget preset_;
  std::optional<int64_t> value_;
  std::function<void()> onTap_;
  std::string label_;
  std::optional<bool> selected_;
  uint32_t fill_;
  bool settingState_ = false;
};

}  // namespace zelvor
