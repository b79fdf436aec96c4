// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Widgets: the loading indicators (one spinner in three sizes, cycling red accent, green and
// blue accent once a second), the loading veil, and the wrapping text line of cards.
#include <gtkmm.h>

#include <string>

namespace zelvor {

class LoaderBox;

struct Widgets {
  static Gtk::Spinner* loaderS();  // 25 px
  static Gtk::Spinner* loaderM();  // 35 px
  static Gtk::Spinner* loaderL();  // 40 px
  // child under a translucent veil with a large loader while isLoading (managed).
  static LoaderBox* loaderBox(Gtk::Widget& child, bool isLoading);
  // A start-aligned text that wraps at word ends, with an optional style class (managed).
  static Gtk::Label* wrapLabel(const std::string& text, const char* styleClass = nullptr);
};

}  // namespace zelvor
