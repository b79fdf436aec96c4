// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/loader_box.h"

#include "widgets/widgets.h"

namespace zelvor {

LoaderBox::LoaderBox(Gtk::Widget& child) {
  add(child);
  // The child is shown on its own because the veil is kept out of show_all.
  child.show();
  veil_.get_style_context()->add_class("loader-veil");
  // The veil takes the clicks meant for the covered child.
  veil_.set_above_child(true);
  spinner_ = Widgets::loaderL();
  spinner_->set_size_request(50, 50);
  holder_.set_halign(Gtk::ALIGN_CENTER);
  holder_.set_valign(Gtk::ALIGN_START);
  holder_.set_margin_top(20);
  holder_.pack_start(*spinner_, Gtk::PACK_SHRINK);
  veil_.add(holder_);
  veil_.show_all();
  // This comes after show_all, so the veil's contents are ready. A later show_all on an ancestor
  // still leaves the veil hidden; only setLoading toggles it.
  veil_.set_no_show_all(true);
  add_overlay(veil_);
  veil_.hide();
}

void LoaderBox::setLoading(bool isLoading) {
  // A repeated state returns early, so the spinner is not restarted or stopped twice.
  if (loading_ == isLoading) return;
  loading_ = isLoading;
  if (loading_) {
    spinner_->start();
    veil_.show();
  } else {
    spinner_->stop();
    veil_.hide();
  }
}

}  // namespace zelvor
