// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/read_more_text.h"

#include <algorithm>

namespace zelvor {
namespace {
// The pixel size of a Pango layout.
struct Size {
  int width = 0;
  int height = 0;
};
}  // namespace

ReadMoreText::ReadMoreText(std::string data, TrimMode trimMode)
    : data_(std::move(data)), trimMode_(trimMode) {
  get_style_context()->add_class("read-more");
  // The text starts collapsed. The plain text stays shown until the first allocation runs
  // layoutFor.
  get_style_context()->add_class("collapsed");
  set_line_wrap(true);
  set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  set_xalign(0);
  set_yalign(0);
  set_hexpand(true);
  // Without a width of its own a wrapping label asks for the whole text on one line.
  set_max_width_chars(1);
  set_track_visited_links(false);
  set_text(data_);
  // The handler runs before the default one (false means not after). Returning true keeps the
  // "#toggle" href from being opened as an address, so each click only toggles.
  signal_activate_link().connect(
      [this](const Glib::ustring&) {
        _onTapLink();
        return true;
      },
      false);
}

void ReadMoreText::setData(std::string data) {
  // Equal data is ignored. New data resets laidOutWidth_ so the next allocation lays out again,
  // even at the same width. The shown text changes only then.
  if (data == data_) return;
  data_ = std::move(data);
  laidOutWidth_ = -1;
  queue_resize();
}

void ReadMoreText::_onTapLink() {
  collapsed_ = !collapsed_;
  auto ctx = get_style_context();
  // The old state class is removed and the new one added, keeping exactly one of
  // collapsed/expanded.
  ctx->remove_class(collapsed_ ? "expanded" : "collapsed");
  ctx->add_class(collapsed_ ? "collapsed" : "expanded");
  // The layout reuses the last width, else the current allocation. laidOutWidth_ is cleared first
  // so that, if layoutFor returns early on a width of 1 or less, the next allocation still lays
  // out.
  const int w = laidOutWidth_ > 0 ? laidOutWidth_ : get_allocated_width();
  laidOutWidth_ = -1;
  layoutFor(w);
}

int ReadMoreText::fullLineCount(int width) {
  auto layout = create_pango_layout(data_);
  layout->set_width(width * PANGO_SCALE);
  layout->set_wrap(Pango::WRAP_WORD_CHAR);
  return layout->get_line_count();
}

void ReadMoreText::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Label::on_size_allocate(allocation);
  // Only a new width changes the cut; relaying out for the same width would loop.
  if (allocation.get_width() != laidOutWidth_) layoutFor(allocation.get_width());
}

void ReadMoreText::layoutFor(int width) {
  // A width of 1 or less means no real allocation yet; nothing is done and laidOutWidth_ is left
  // as is.
  if (width <= 1) return;
  laidOutWidth_ = width;
  const Glib::ustring text(data_);
  // Collapsed uses "Show more" after the "… " delimiter; expanded uses " Show less" with no
  // delimiter.
  const std::string link = collapsed_ ? kShowMore : kShowLess;
  const std::string delimiter = collapsed_ ? kDelimiter : "";

  // Everything is measured with the label's own font, at width W, as at most three lines.
  auto measure = [&](const Glib::ustring& s, bool bold) {
    auto l = create_pango_layout(s);
    l->set_width(width * PANGO_SCALE);
    l->set_wrap(Pango::WRAP_WORD_CHAR);
    // Bold applies only to "Show more", matching the <b> used in the markup below.
    if (bold) {
      Pango::AttrList attrs;
      auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
      attrs.insert(weight);
      l->set_attributes(attrs);
    }
    return l;
  };
  auto sizeOf = [](const Glib::RefPtr<Pango::Layout>& l) {
    int w = 0, h = 0;
    l->get_pixel_size(w, h);
    return Size{w, h};
  };
  const Size linkSize = sizeOf(measure(link, collapsed_));
  const Size delimiterSize = sizeOf(measure(delimiter, false));
  auto full = measure(text, false);
  const int lineCount = full->get_line_count();

  // The size of the text cut to three lines: its widest line and the bottom of line three.
  Size textSize;
  const int shownLines = std::min(lineCount, collapsedLines);
  for (int i = 0; i < shownLines; ++i) {
    Pango::Rectangle ink, logical;
    full->get_line(i)->get_pixel_extents(ink, logical);
    textSize.width = std::max(textSize.width, logical.get_width());
  }
  {
    // The iterator walks the shown lines. The height ends at the bottom of the last one. Y ranges
    // are in Pango units, hence PANGO_PIXELS.
    auto iter = full->get_iter();
    for (int i = 0; i < shownLines; ++i) {
      int y0 = 0, y1 = 0;
      iter.get_line_yrange(y0, y1);
      textSize.height = PANGO_PIXELS(y1);
      if (!iter.next_line()) break;
    }
  }

  // Character offset of the cut.
  const bool rtl = full->get_context()->get_base_dir() == Pango::DIRECTION_RTL;
  auto charOffsetAt = [&](int x, int y) {
    int index = 0, trailing = 0;
    full->xy_to_index(x * PANGO_SCALE, y * PANGO_SCALE, index, trailing);
    const char* base = data_.c_str();
    // The byte index becomes a character offset; trailing adds 1 when the point falls in a
    // character's trailing half.
    long chars = g_utf8_pointer_to_offset(base, base + index);
    return static_cast<int>(chars + trailing);
  };
  int endIndex = 0;
  bool appendLineSeparator = false;
  // One pixel above the bottom edge keeps the hit test on line three rather than below it.
  const int bottom = std::max(0, textSize.height - 1);
  // When the link alone fills the width, the cut falls at the start of line three's hit point. A
  // U+2028 line separator is then appended so the link gets its own line.
  if (linkSize.width >= width) {
    endIndex = charOffsetAt(0, bottom);
    appendLineSeparator = true;
  } else {
    const int linkWidth = linkSize.width + delimiterSize.width;
    // Otherwise the hit test finds where link plus delimiter would begin on line three. For
    // example, a widest line of 300 with link 80 and delimiter 10 gives x = 210 left to right;
    // right to left, x is measured from the left edge.
    const int x = rtl ? linkWidth : textSize.width - linkWidth;
    const int pos = charOffsetAt(x, bottom);
    // The cut falls one character before that point, and never below 0.
    endIndex = std::max(0, pos - 1);  // the position just before that point
  }

  const auto esc = [](const Glib::ustring& s) { return Glib::Markup::escape_text(s); };
  std::string markup;
  bool withLink = false;
  // In Line mode the link appears only when the text needs more than three lines at this width.
  // Collapsed, the cut text is followed by the delimiter; expanded, the full text is shown.
  if (trimMode_ == TrimMode::Line) {
    withLink = lineCount > collapsedLines;
    if (!withLink) {
      markup = esc(text);
    } else if (collapsed_) {
      Glib::ustring cut = text.substr(0, static_cast<size_t>(endIndex));
      if (appendLineSeparator) cut += Glib::ustring(1, gunichar(0x2028));
      markup = esc(cut) + esc(delimiter);
    } else {
      markup = esc(text);
    }
  } else {
    // In Length mode ustring size counts characters, regardless of width. Over 240 characters,
    // collapsed shows the first 240 plus the delimiter.
    withLink = static_cast<int>(text.size()) > collapsedLength;
    if (!withLink)
      markup = esc(text);
    else if (collapsed_)
      markup = esc(text.substr(0, collapsedLength)) + esc(delimiter);
    else
      markup = esc(text);
  }
  // Everything is escaped, so "<" or "&" in the text shows literally. The link is an anchor to
  // "#toggle", bold while collapsed.
  if (withLink)
    markup +=
        "<a href=\"#toggle\" title=\"\">" + (collapsed_ ? "<b>" + esc(link) + "</b>" : esc(link)) + "</a>";
  // Markup is set only when changed. The resize it triggers at the same width is then skipped by
  // on_size_allocate.
  if (get_label() != markup) set_markup(markup);
}

}  // namespace zelvor
