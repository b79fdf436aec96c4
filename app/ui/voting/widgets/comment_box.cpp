// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/voting/widgets/comment_box.h"

#include <algorithm>
#include <limits>

#include "objects/voting_comment.h"
#include "utils/text_value.h"
#include "widgets/text_field_widget.h"

namespace zelvor {

// Shows a toggle button above a card that holds a title, a multiline text field and a character
// counter, all kept in line with a VotingComment reached through the view and comment callbacks.
// redraw() reads both callbacks each time and hides the whole box when either returns nothing.
// Toggling and typing write into the comment, then either ask the shared controller to update this
// id (the box registered its redraw with it at construction) or redraw directly. The destructor
// unregisters that callback.
CommentBox::CommentBox(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), p_(std::move(params)) {
  get_style_context()->add_class("comment-box");
  set_margin_top(6);
  const auto first = p_.view ? p_.view() : std::nullopt;
  VotingComment* comment = p_.comment ? p_.comment() : nullptr;
  text_ = std::make_shared<TextValue>(comment ? comment->text : std::string());

  button_.set_relief(Gtk::RELIEF_NONE);
  button_.set_halign(Gtk::ALIGN_START);
  button_.get_style_context()->add_class("comment-toggle");
  button_.signal_clicked().connect([this] { onToggle(); });
  pack_start(button_, Gtk::PACK_SHRINK);

  card_.get_style_context()->add_class("comment-card");
  title_.set_xalign(0);
  title_.get_style_context()->add_class("comment-title");
  card_.pack_start(title_, Gtk::PACK_SHRINK);
  TextFieldWidget::Params field;
  field.controller = text_;
  field.hintText = CommentBoxController::kHint;
  field.maxWidth = 300;
  field.maxLines = 5;
  field.keyboardType = KeyboardType::Multiline;
  // The limit is clamped into int: 5000000000 becomes 2147483647; without a maxLength the field
  // gets no limit.
  if (first && first->maxLength) field.maxLength = static_cast<int>(std::min<int64_t>(*first->maxLength, std::numeric_limits<int>::max()));
  field.onChanged = [this](const std::string& text) { onEdited(text); };
  field_ = Gtk::make_managed<TextFieldWidget>(field);
  // At most 300 wide, at the start of the card under its title.
  field_->set_halign(Gtk::ALIGN_START);
  field_->set_size_request(300, -1);
  if (auto* view = field_->textView()) {
    view->set_left_margin(6);
    view->set_right_margin(6);
    view->set_top_margin(4);
    view->set_bottom_margin(4);
    const std::string name = p_.subject.empty() ? std::string(CommentBoxController::kHint)
                                                : std::string(CommentBoxController::kHint) + " – " + p_.subject;
    view->get_accessible()->set_name(name);
  }
  card_.pack_start(*field_, Gtk::PACK_SHRINK);
  counter_.set_xalign(0);
  counter_.get_style_context()->add_class("comment-counter");
  card_.pack_start(counter_, Gtk::PACK_SHRINK);
  // no_show_all keeps the show_all() below from revealing the card; only redraw() opens it,
  // following view->open.
  card_.set_no_show_all(true);
  card_.show_all_children();
  pack_start(card_, Gtk::PACK_SHRINK);

  if (p_.controller) token_ = p_.controller->registerBox(p_.id, [this] { redraw(); });
  show_all();
  redraw();
}

CommentBox::~CommentBox() {
  if (p_.controller) p_.controller->unregisterBox(token_);
}

void CommentBox::redraw() {
  ++redraws_;
  const auto view = p_.view ? p_.view() : std::nullopt;
  VotingComment* comment = p_.comment ? p_.comment() : nullptr;
  if (!view || !comment) {
    set_visible(false);
    return;
  }
  set_visible(true);
  if (button_.get_label() != view->buttonLabel) button_.set_label(view->buttonLabel);
  button_.set_sensitive(view->toggleable);
  title_.set_text(view->title);
  // The text is written only when it differs, so a redraw never rewrites the field with the same
  // value; onEdited also returns on equal text, so a write echoed back stops there.
  if (text_->text() != comment->text) text_->setText(comment->text);
  counter_.set_text(CommentBoxController::counterText(comment->text, view->maxLength));
  card_.set_visible(view->open);
}

void CommentBox::onToggle() {
  VotingComment* comment = p_.comment ? p_.comment() : nullptr;
  if (!comment) return;
  CommentBoxController::toggle(*comment);
  // The open state is read right after toggling and decides below whether the field takes focus.
  const bool opened = comment->open;
  if (p_.controller)
    p_.controller->updateId(p_.id);
  else
    redraw();
  // Opened with the keyboard or the mouse: the participant goes on typing.
  if (opened && field_) field_->grabFocus();
}

void CommentBox::onEdited(const std::string& text) {
  VotingComment* comment = p_.comment ? p_.comment() : nullptr;
  if (!comment || comment->text == text) return;
  comment->text = text;
  if (p_.controller)
    p_.controller->updateId(p_.id);
  else
    redraw();
}

}  // namespace zelvor
