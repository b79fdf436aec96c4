// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/widgets.h"

#include "widgets/loader_box.h"

namespace zelvor {
namespace {
// The spinner is a square of the given size and spins from the start. It is named for screen
// readers, since it has no text.
Gtk::Spinner* loader(int size) {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->set_size_request(size, size);
  s->get_style_context()->add_class("loader");
  s->get_accessible()->set_name("Lädt");
  s->start();
  return s;
}
}  // namespace

// A null styleClass adds no class.
Gtk::Label* Widgets::wrapLabel(const std::string& text, const char* styleClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  if (styleClass) label->get_style_context()->add_class(styleClass);
  return label;
}

Gtk::Spinner* Widgets::loaderS() {
  return loader(25);
}
Gtk::Spinner* Widgets::loaderM() {
  return loader(35);
}
Gtk::Spinner* Widgets::loaderL() {
  return loader(40);
}

// The loading state is set right after construction, so the box never shows in a state other than
// isLoading.
LoaderBox* Widgets::loaderBox(Gtk::Widget& child, bool isLoading) {
  auto* box = Gtk::make_managed<LoaderBox>(child);
  box->setLoading(isLoading);
  return box;
}

}  // namespace zelvor
