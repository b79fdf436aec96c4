// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CommentBox: one comment box of the ballot, for the whole voting or for one option. A text
// button opens and closes it ("Kommentar verfassen" / "Kommentar verwerfen"); while open, a white
// card holds the title and a five-line field with its character counter. The box registers
// under its id with the ballot's CommentBoxController and redraws only when that id is updated;
// the field itself is built once, so a redraw never takes the keyboard focus away.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/voting/comment_box_controller.h"

namespace zelvor {

class TextFieldWidget;
class TextValue;
struct VotingComment;

class CommentBox : public Gtk::Box {
 public:
  struct Params {
    std::shared_ptr<CommentBoxController> controller;
    // The voting's id or the option's id.
    std::string id;
    // The box at this build (none once its comment is gone); it may set the comment open.
    std::function<std::optional<CommentBoxController::BoxView>()> view;
    // The comment the box edits (nullptr once it is gone).
    std::function<VotingComment*()> comment;
    // Named in the field's accessible name: the option's name or the voting's title.
    std::string subject;
  };
  explicit CommentBox(Params params);
  ~CommentBox() override;

  void redraw();

  Gtk::Button& toggleButton() { return button_; }
  TextFieldWidget* field() { return field_; }
  Gtk::Label& titleLabel() { return title_; }
  Gtk::Label& counterLabel() { return counter_; }
  bool cardShown() const { return card_.get_visible(); }
  // How often the box was redrawn (tests see that a redraw stayed with its id).
  int redraws() const { return redraws_; }

 private:
  void onToggle();
  void onEdited(const std::string& text);

  Params p_;
  int token_ = 0;
  int redraws_ = 0;
  std::shared_ptr<TextValue> text_;
  Gtk::Button button_;
  Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label title_;
  TextFieldWidget* field_ = nullptr;
  Gtk::Label counter_;
};

}  // namespace zelvor
