// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/vote_button.h"

#include <cmath>

#include "ui/voting/consensus_color.h"

namespace zelvor {

VoteButton::VoteButton(const VotingIconWidget& preset, std::optional<int64_t> value,
                       std::function<void()> onTap, std::string label, std::optional<bool> selected,
                       uint32_t fill)
    : preset_(preset),
      value_(value),
      onTap_(std::move(onTap)),
      label_(std::move(label)),
      selected_(selected),
      fill_(fill) {
  get_style_context()->add_class("vote-button");
  set_relief(Gtk::RELIEF_NONE);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  auto accessible = get_accessible();
  if (!onTap_) {
    // Shows a vote, does nothing: an image with a name, out of the focus chain.
    set_can_focus(false);
    atk_object_set_role(accessible->gobj(), ATK_ROLE_IMAGE);
  } else if (selected_) {
    atk_object_set_role(accessible->gobj(), ATK_ROLE_RADIO_BUTTON);
  } else {
    atk_object_set_role(accessible->gobj(), ATK_ROLE_PUSH_BUTTON);
  }
  applyState();
}

uint32_t VoteButton::fillColor() const {
  return decreaseTransparency() ? ConsensusColor::halfOpacity(fill_) : fill_;
}

void VoteButton::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  applyState();
  queue_draw();
}

void VoteButton::applyState() {
  const bool active = selected_.value_or(false);
  if (get_active() == active) return;
  // set_active emits "clicked"; that one only toggles.
  settingState_ = true;
  set_active(active);
  settingState_ = false;
}

void VoteButton::on_clicked() {
  if (settingState_) {
    Gtk::ToggleButton::on_clicked();
    return;
  }
  // A copy: the action may rebuild the row that owns this button.
  if (onTap_) {
    auto tap = onTap_;
    tap();
  }
}

// The same with and without shadow: the simplified display does not move anything.
double VoteButton::margin() const {
  return 6;
}

void VoteButton::setSource(const Cairo::RefPtr<Cairo::Context>& cr, uint32_t argb) {
  cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                      ((argb >> 24) & 0xFF) / 255.0);
}

void VoteButton::drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double pixelSize,
                          uint32_t argb, double cx, double cy, double* width) {
  auto layout = create_pango_layout(text);
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_absolute_size(pixelSize * PANGO_SCALE);
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  if (width) *width = w;
  setSource(cr, argb);
  cr->move_to(cx - w / 2.0, cy - h / 2.0);
  layout->show_in_cairo_context(cr);
}

bool VoteButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double m = margin();
  const double w = get_allocated_width() - 2 * m, h = get_allocated_height() - 2 * m;
  if (w <= 0 || h <= 0) return true;
  const double elevation = preset_.elevation.value_or(0);
  if (elevation > 0) {
    // A soft shadow: the shape a little lower, in a few widening transparent layers; only
    // outside the shape, so that a faded button is not darkened by its own shadow.
    cr->save();
    cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
    shapePath(cr, m, m, w, h);
    cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
    cr->clip();
    cr->set_fill_rule(Cairo::FILL_RULE_WINDING);
    for (int i = 3; i >= 1; --i) {
      cr->save();
      shapePath(cr, m - i * 0.6, m + elevation / 3 - i * 0.6 + 1, w + i * 1.2, h + i * 1.2);
      cr->set_source_rgba(0, 0, 0, 0.07 + elevation / 200.0);
      cr->fill();
      cr->restore();
    }
    cr->restore();
  }
  shapePath(cr, m, m, w, h);
  setSource(cr, fillColor());
  cr->fill();
  if (get_state_flags() & Gtk::STATE_FLAG_PRELIGHT && onTap_) {
    shapePath(cr, m, m, w, h);
    cr->set_source_rgba(0, 0, 0, 0.06);
    cr->fill();
  }
  drawContent(cr, m, m, w, h);
  if (selected_ == true) {
    // The chosen vote is marked by shape too, not by colour alone.
    const double inset = kOutlineWidth / 2;
    shapePath(cr, m + inset, m + inset, w - 2 * inset, h - 2 * inset);
    cr->set_source_rgb(0.13, 0.13, 0.13);
    cr->set_line_width(kOutlineWidth);
    cr->stroke();
  }
  if (has_focus() && has_visible_focus()) {
    shapePath(cr, m - 1.5, m - 1.5, w + 3, h + 3);
    cr->set_source_rgb(0.10, 0.45, 0.91);
    cr->set_line_width(2);
    cr->stroke();
  }
  return true;
}

}  // namespace zelvor
