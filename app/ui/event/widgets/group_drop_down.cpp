// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/event/widgets/group_drop_down.h"

#include <cstdint>

#include "objects/group.h"

namespace zelvor {

// The icon column keeps a fixed width and the name column expands, with 8 pixels of horizontal
// padding.
GroupDropDown::GroupDropDown(const std::string& accessibleName,
                             std::function<void(std::shared_ptr<Group>)> onChosen)
    : store_(Gtk::ListStore::create(columns_)), onChosen_(std::move(onChosen)) {
  get_style_context()->add_class("group-drop-down");
  set_model(store_);
  pack_start(iconCell_, false);
  add_attribute(iconCell_, "pixbuf", columns_.icon);
  nameCell_.property_xpad() = 8;
  pack_start(nameCell_, true);
  add_attribute(nameCell_, "text", columns_.name);
  set_size_request(100, -1);
  set_halign(Gtk::ALIGN_START);
  get_accessible()->set_name(accessibleName);
  // Row numbers outside the entries, including -1 after unset_active(), are ignored, and so is any
  // change made while update() runs. A real choice updates the accessible description and passes
  // the group on.
  signal_changed().connect([this] {
    const int row = get_active_row_number();
    if (syncing_ || row < 0 || row >= entryCount() || !onChosen_) return;
    get_accessible()->set_description(nameAt(row));
    onChosen_(entries_[row].group);
  });
}

void GroupDropDown::update(const std::vector<Entry>& entries, const std::shared_ptr<Group>& selected) {
  std::string key;
  // Each entry's key line joins its pointer address, id, name and holding. A refetched list of new
  // objects with the same data still changes the key, because the addresses differ.
  for (const auto& e : entries) {
    // Null groups are skipped in the key and in the rows alike, so entries_ and the store rows
    // stay index for index.
    if (!e.group) continue;
    key += std::to_string(reinterpret_cast<uintptr_t>(e.group.get())) + '\t' + e.group->id + '\t' +
           e.group->name + '\t' + std::to_string(static_cast<int>(e.holding)) + '\n';
  }
  // The flag is raised before clear() and set_active(), so the changed signals they fire never
  // reach onChosen_.
  syncing_ = true;
  if (!built_ || key != key_) {
    built_ = true;
    key_ = key;
    entries_.clear();
    store_->clear();
    for (const auto& e : entries) {
      if (!e.group) continue;
      entries_.push_back(e);
      auto row = *store_->append();
      row[columns_.icon] = groupIcon(e.holding);
      row[columns_.name] = e.group->name;
    }
    ++builds_;
  }
  // The shown group: the very entry, else the one with its id (the server's list was fetched
  // anew), else none.
  int active = -1;
  // Pointer identity is tried first, and the last match wins. The id is tried only if no pointer
  // matched. Example: after a refetch the selected old object matches no entry by pointer but
  // matches its successor by id.
  for (int i = 0; i < entryCount() && selected; ++i)
    if (entries_[i].group == selected) active = i;
  for (int i = 0; i < entryCount() && selected && active < 0; ++i)
    if (entries_[i].group->id == selected->id) active = i;
  // The active row changes only when it differs, so an unchanged selection fires no changed
  // signal.
  if (get_active_row_number() != active) {
    if (active < 0)
      unset_active();
    else
      set_active(active);
  }
  get_accessible()->set_description(active >= 0 ? nameAt(active) : std::string());
  syncing_ = false;
}

Gtk::TreeModel::Row GroupDropDown::rowAt(int row) const {
  // Indexes the store's top-level rows, which match entries_ one for one.
  return *store_->children()[static_cast<unsigned>(row)];
}

std::string GroupDropDown::nameAt(int row) const {
  Glib::ustring name = rowAt(row)[columns_.name];
  return name;
}

Glib::RefPtr<Gdk::Pixbuf> GroupDropDown::iconAt(int row) const {
  Glib::RefPtr<Gdk::Pixbuf> icon = rowAt(row)[columns_.icon];
  return icon;
}

Gdk::RGBA GroupDropDown::holdingColor(Holding holding) {
  switch (holding) {
    case Holding::keyed:
      return Gdk::RGBA("#4CAF50");
    case Holding::bare:
      return Gdk::RGBA("#F44336");
    case Holding::both:
      return Gdk::RGBA("#FF9800");
    case Holding::none:
      break;
  }
  return Gdk::RGBA("rgba(0,0,0,0.54)");
}

Glib::RefPtr<Gdk::Pixbuf> GroupDropDown::groupIcon(Holding holding) {
  // A cell draws a pixbuf as it is, so the symbolic icon is coloured here, once per entry.
  auto theme = Gtk::IconTheme::get_default();
  // A missing theme or icon, or a failed load, returns an empty pixbuf, and the cell shows no
  // icon. The same colour is passed for all four colour arguments.
  if (!theme) return {};
  auto info = theme->lookup_icon("system-users-symbolic", 24, Gtk::ICON_LOOKUP_FORCE_SIZE);
  if (!info) return {};
  const Gdk::RGBA color = holdingColor(holding);
  bool wasSymbolic = false;
  try {
    return info.load_symbolic(color, color, color, color, wasSymbolic);
  } catch (const Glib::Error&) {
    return {};
  }
}

}  // namespace zelvor
