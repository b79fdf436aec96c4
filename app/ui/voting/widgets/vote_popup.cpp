// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/vote_popup.h"

#include <algorithm>

#include "ui/voting/consensus_color.h"
#include "ui/voting/widgets/vote_button.h"
#include "ui/voting/widgets/vote_circle_button.h"
#include "ui/voting/widgets/vote_square_button.h"
#include "ui/voting/widgets/voting_icon_widget.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

namespace {
// Removes a closed pop-up from its overlay once the click that closed it has been handled.
gboolean removeClosed(gpointer data) {
  // The reference taken in close() keeps the widget alive until now. If it is still in the
  // overlay, removing it there and dropping that reference lets it be freed.
  auto* widget = static_cast<GtkWidget*>(data);
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
  g_object_unref(widget);
  return G_SOURCE_REMOVE;
}
}  // namespace

VotePopup::VotePopup(const std::string& votingType, const std::string& title, const VotingOption& option,
                     Action action, bool slowMachine)
    : optionId_(option.id), action_(std::move(action)) {
  get_style_context()->add_class("vote-popup");
  // Without its own window the pop-up paints into the page's. on_draw lays the grey background
  // under the children.
  set_visible_window(false);
  set_app_paintable(true);
  // Button and key events are needed so that clicks beside the buttons and Escape reach the
  // handlers below.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_FILL);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  appBar_ = Gtk::make_managed<MyAppBar>(title);
  appBar_->setBackVisible(true);
  // The back arrow closes without a vote, like Escape or a click beside the buttons.
  appBar_->signalBack().connect([this] { close(); });
  column->pack_start(*appBar_, Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  content->set_halign(Gtk::ALIGN_CENTER);
  content->set_valign(Gtk::ALIGN_CENTER);
  content->get_style_context()->add_class("vote-popup-content");
  const VotingIconWidget iw = VotingIconWidget::large(slowMachine);
  // popupLayout gives lines of buttons. Each line becomes one centred horizontal row, stacked top
  // to bottom.
  for (const auto& line : ConsensusColor::popupLayout(votingType)) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    row->set_halign(Gtk::ALIGN_CENTER);
    for (const auto& b : line) {
      auto tap = [this, value = b.value] { choose(value); };
      VoteButton* button = nullptr;
      if (b.square)
        button = iw.squareButtonWidget(b.value, tap, false, b.label);
      else
        button = iw.circleButtonWidget(b.value, b.colourIndex, tap);
      button->get_accessible()->set_name(ConsensusColor::accessibleName(b.square, b.value, option.name));
      buttons_.push_back(button);
      row->pack_start(*button, Gtk::PACK_SHRINK);
    }
    content->pack_start(*row, Gtk::PACK_SHRINK);
  }
  column->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  add(*column);

  auto accessible = get_accessible();
  atk_object_set_role(accessible->gobj(), ATK_ROLE_DIALOG);
  accessible->set_name(title);

  const auto settings = Gtk::Settings::get_default();
  // Animation needs both a normal display and the desktop's animation setting. With no settings
  // object, only slowMachine decides.
  animated_ = !slowMachine && (!settings || settings->property_gtk_enable_animations().get_value());
  show_all();
}

VotePopup::~VotePopup() {
  // The weak pointer is removed only while the opener still exists. If it went first, GLib already
  // set opener_ to nullptr.
  if (opener_) g_object_remove_weak_pointer(G_OBJECT(opener_), reinterpret_cast<gpointer*>(&opener_));
}

VotePopup* VotePopup::open(Gtk::Overlay& host, const std::string& votingType, const std::string& title,
                           const VotingOption& option, Action action, bool slowMachine, Gtk::Widget* opener) {
  // The pop-up is managed, so the overlay owns it once add_overlay runs.
  auto* popup = Gtk::make_managed<VotePopup>(votingType, title, option, std::move(action), slowMachine);
  if (opener) {
    popup->opener_ = opener->gobj();
    // The weak pointer makes GLib null opener_ if the opener is destroyed while the pop-up is
    // open, so close() never focuses a dead widget.
    g_object_add_weak_pointer(G_OBJECT(popup->opener_), reinterpret_cast<gpointer*>(&popup->opener_));
  }
  host.add_overlay(*popup);
  popup->show();
  // The fade starts after show() and sets the opacity to 0 before the first frame is drawn.
  if (popup->animated_) popup->startFade();
  // The focus moves into the dialog: the first vote button, or the back arrow when the layout has
  // no buttons.
  if (!popup->buttons_.empty())
    popup->buttons_.front()->grab_focus();
  else
    popup->appBar_->backButton().grab_focus();
  return popup;
}

void VotePopup::startFade() {
  set_opacity(0);
  fadeStart_ = 0;
  // The first frame records its time as the start. For example, a frame 100 ms later gives t = 0.5
  // and opacity 0.5. From 200 ms on, t ≥ 1, the opacity stays at 1 and the callback ends itself.
  tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (fadeStart_ == 0) fadeStart_ = now;
    const double t = (now - fadeStart_) / (kFadeMillis * 1000.0);
    set_opacity(std::min(1.0, t));
    if (t < 1) return true;
    // tickId_ is reset so close() does not try to remove a callback that already ended.
    tickId_ = 0;
    return false;
  });
}

void VotePopup::choose(int64_t value) {
  // Once closed, further taps are ignored, e.g. a second click before the idle removal takes the
  // pop-up away.
  if (!open_) return;
  if (action_) {
    // The action runs from a copy so the std::function survives even if the action tears the page
    // down.
    auto act = action_;
    act(optionId_, value);
  }
  close();
}

void VotePopup::close() {
  // Closing happens once: later calls return here, so signalClosed fires only once.
  if (!open_) return;
  open_ = false;
  // A fade still running is stopped, so no tick touches a hidden pop-up.
  if (tickId_) {
    remove_tick_callback(tickId_);
    tickId_ = 0;
  }
  hide();
  if (opener_) gtk_widget_grab_focus(opener_);
  // The click that closes may still be running inside one of the pop-up's buttons.
  g_idle_add(removeClosed, g_object_ref(gobj()));
  signalClosed_.emit();
}

bool VotePopup::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The background is painted first, then the base class draws the children over it.
  cr->set_source_rgba(0.62, 0.62, 0.62, kBackgroundOpacity);
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

bool VotePopup::on_button_release_event(GdkEventButton* event) {
  // Clicks on the buttons never get here: they are theirs.
  if (event->button == 1) {
    close();
    return true;
  }
  return Gtk::EventBox::on_button_release_event(event);
}

bool VotePopup::on_key_press_event(GdkEventKey* event) {
  if (event->keyval == GDK_KEY_Escape) {
    close();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

bool VotePopup::on_focus(Gtk::DirectionType direction) {
  // The base class first moves the focus among the children. Only when it runs off either end does
  // the pop-up wrap the focus round.
  if (Gtk::EventBox::on_focus(direction)) return true;
  // A closed pop-up lets the focus leave normally.
  if (!open_) return false;
  // Modal: Tab past the last control comes round to the first (the back arrow), and back.
  if (direction == Gtk::DIR_TAB_FORWARD || buttons_.empty()) {
    appBar_->backButton().grab_focus();
  } else {
    buttons_.back()->grab_focus();
  }
  return true;
}

}  // namespace zelvor
