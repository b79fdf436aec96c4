// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/vote_square_button.h"

#include <algorithm>
#include <cmath>

namespace zelvor {

namespace {
// Padding at both ends of a wide button, gap between image and label, and the corner radius, all
// in pixels.
constexpr double kPadding = 10;
constexpr double kGap = 6;
constexpr double kRadius = 4;
}  // namespace

// Fill and look both come from squareButtonValues(value). look_ keeps the label colour, image
// colour, image text and image kind used when drawing.
VoteSquareButton::VoteSquareButton(const VotingIconWidget& preset, std::optional<int64_t> value,
                                   std::function<void()> onTap, bool imageOnly, std::string label,
                                   std::optional<bool> selected)
    : VoteButton(preset, value, std::move(onTap), std::move(label), selected,
                 ConsensusColor::squareButtonValues(value).fill),
      imageOnly_(imageOnly),
      look_(ConsensusColor::squareButtonValues(value)) {
  get_style_context()->add_class("vote-square");
  labelColor_ = look_.labelColor;
  get_accessible()->set_name(ConsensusColor::accessibleName(true, value, ""));
}

double VoteSquareButton::imageWidth() const {
  // Without image text a thumb is drawn, kThumbSize wide.
  if (look_.imageText.empty()) return kThumbSize;
  // create_pango_layout is not const, hence the cast. The layout measures the image text at the
  // same bold font drawContent uses.
  auto layout = const_cast<VoteSquareButton*>(this)->create_pango_layout(look_.imageText);
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_absolute_size(kBaseFontSize * look_.imageTextScale * PANGO_SCALE);
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  return w;
}

double VoteSquareButton::labelWidth() const {
  // An empty label takes no width.
  if (label().empty()) return 0;
  auto layout = const_cast<VoteSquareButton*>(this)->create_pango_layout(label());
  Pango::FontDescription font = get_style_context()->get_font();
  font.set_weight(Pango::WEIGHT_BOLD);
  font.set_absolute_size(preset().fontSize * PANGO_SCALE);
  layout->set_font_description(font);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  return w;
}

// An image-only button is kSide wide. Otherwise it is padding, image, gap, label and padding, at
// least kSide. An image of 20 and a label of 30 give 10 + 20 + 6 + 30 + 10 = 76, plus 2 × 6 margin
// = 88 when kSide is smaller.
int VoteSquareButton::width() const {
  double inner = kSide;
  if (!imageOnly_) inner = std::max(kSide, kPadding + imageWidth() + kGap + labelWidth() + kPadding);
  return static_cast<int>(std::ceil(inner + 2 * margin()));
}

void VoteSquareButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = width();
}
void VoteSquareButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // The height is fixed at kSide plus the margin on both sides, whatever the width.
  minimum = natural = static_cast<int>(std::ceil(kSide + 2 * margin()));
}
void VoteSquareButton::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}
void VoteSquareButton::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  minimum = natural = width();
}

void VoteSquareButton::shapePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                                 double h) {
  // The radius is capped at half the shorter side so opposite corners never overlap. At most it is
  // 4.
  const double r = std::min({kRadius, w / 2, h / 2});
  // Four quarter arcs, clockwise from the top right corner. Cairo draws the straight edges between
  // them.
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

void VoteSquareButton::drawThumb(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, bool down) {
  // An outlined hand with its thumb up, on a 24-unit grid; "no" is the same hand upside down.
  cr->save();
  cr->translate(cx, cy);
  const double s = kThumbSize / 24;
  // The origin is at the image centre, so a negative y scale flips the hand upside down in place
  // for "no".
  cr->scale(s, down ? -s : s);
  cr->translate(-12, -12);
  // The rectangle is the cuff; the path after it is the hand's outline.
  cr->rectangle(1.5, 10, 3.5, 11);
  cr->move_to(7.5, 21);
  cr->line_to(7.5, 10);
  cr->line_to(12.5, 3);
  cr->curve_to(13.5, 2.2, 15.2, 3, 14.8, 4.8);
  cr->line_to(13.8, 9.5);
  cr->line_to(20, 9.5);
  cr->curve_to(21.6, 9.5, 22.8, 11, 22.3, 12.5);
  cr->line_to(20.2, 19.8);
  cr->curve_to(19.9, 20.6, 19.2, 21, 18.4, 21);
  cr->close_path();
  // The path stays in device space after restore. A width of 2·s then equals two grid units at any
  // thumb size.
  cr->restore();
  setSource(cr, look_.imageColor);
  cr->set_line_width(2 * s);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->stroke();
}

void VoteSquareButton::drawContent(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                                   double h) {
  const double imageW = imageWidth();
  // An image-only button centres the image; otherwise it sits at the left, just inside the
  // padding.
  double imageCx = x + w / 2;
  if (!imageOnly_) imageCx = x + kPadding + imageW / 2;
  const double cy = y + h / 2;
  // The thumb points down only for the thumbDown image; otherwise it points up.
  if (look_.imageText.empty())
    drawThumb(cr, imageCx, cy, look_.image == ConsensusColor::SquareImage::thumbDown);
  else
    drawText(cr, look_.imageText, kBaseFontSize * look_.imageTextScale, look_.imageColor, imageCx, cy);
  if (!imageOnly_ && !label().empty()) {
    const double labelW = labelWidth();
    // The label's centre lies after padding, image and gap, the same order width() measures, so
    // the label ends one padding before the right edge.
    drawText(cr, label(), preset().fontSize, labelColor_, x + kPadding + imageW + kGap + labelW / 2, cy);
  }
}

}  // namespace zelvor
