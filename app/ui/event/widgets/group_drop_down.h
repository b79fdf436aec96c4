// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GroupDropDown: the event list's choice of group. Each entry shows the group's name after a
// group icon whose colour tells what the profile holds for that group (keyed accounts green,
// bare records red, both orange, neither the default icon colour). The entries are rebuilt only
// when they changed; setting the shown group from the controller never counts as a choice.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/event/event_controller.h"

namespace zelvor {

struct Group;

class GroupDropDown : public Gtk::ComboBox {
 public:
  using Holding = EventController::GroupHolding;
  struct Entry {
    std::shared_ptr<Group> group;
    Holding holding = Holding::none;
  };

  // accessibleName: the visible label the drop-down stands under.
  GroupDropDown(const std::string& accessibleName, std::function<void(std::shared_ptr<Group>)> onChosen);

  // Brings the entries and the active one in line (selected: the controller's group).
  void update(const std::vector<Entry>& entries, const std::shared_ptr<Group>& selected);

  int entryCount() const { return static_cast<int>(entries_.size()); }
  const std::shared_ptr<Group>& groupAt(int row) const { return entries_.at(row).group; }
  std::string nameAt(int row) const;
  Glib::RefPtr<Gdk::Pixbuf> iconAt(int row) const;
  // How often the entries were built.
  int builds() const { return builds_; }

  static Gdk::RGBA holdingColor(Holding holding);

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(icon);
      add(name);
    }
    Gtk::TreeModelColumn<Glib::RefPtr<Gdk::Pixbuf>> icon;
    Gtk::TreeModelColumn<Glib::ustring> name;
  };
  Gtk::TreeModel::Row rowAt(int row) const;
  static Glib::RefPtr<Gdk::Pixbuf> groupIcon(Holding holding);

  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::CellRendererPixbuf iconCell_;
  Gtk::CellRendererText nameCell_;
  std::function<void(std::shared_ptr<Group>)> onChosen_;
  std::vector<Entry> entries_;
  std::string key_;
  bool built_ = false;
  bool syncing_ = false;
  int builds_ = 0;
};

}  // namespace zelvor
