// SPDX-License-Identifier: GPL-3.0-or-later
// The vote buttons, the inline rows and the vote pop-up in a real window: the colours they
// draw (read back from the widget rendered onto a white image), their names and checked states
// for screen readers, the keyboard (Tab into a row, arrows, Space), and the pop-up's ways of
// closing. A screenshot of each state is kept under build/tests/screenshots (vote_controls_*).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "gtk_test_support.h"
#include "ui/voting/consensus_color.h"
#include "ui/voting/widgets/embedded_voting.h"
#include "ui/voting/widgets/vote_circle_button.h"
#include "ui/voting/widgets/vote_popup.h"
#include "ui/voting/widgets/vote_square_button.h"
#include "ui/voting/widgets/voting_icon_widget.h"
#include "widgets/my_app_bar.h"

namespace zelvor {
namespace {

using gtktest::accessibleName;
using gtktest::pump;
using gtktest::pumpUntil;
using gtktest::waitForFrame;
// Short alias for the abstention value, used as a vote and as a button value throughout the tables
// below.
constexpr int64_t kAbst = ConsensusColor::kAbstention;

struct Rgb {
  int r, g, b;
};

// The colour argb shows on white.
Rgb onWhite(uint32_t argb) {
  // Blends one channel over white: a*c + (1-a)*255. For 0x7FFF9900, a = 127/255 ≈ 0.498, and the
  // channels give rgb(255, 204, 128).
  const double a = ((argb >> 24) & 0xFF) / 255.0;
  auto mix = [&](int shift) {
    return static_cast<int>(std::lround(a * ((argb >> shift) & 0xFF) + (1 - a) * 255));
  };
  return {mix(16), mix(8), mix(0)};
}

// The widget drawn onto white, read at (x, y) in its own coordinates.
Rgb pixelAt(Gtk::Widget& w, int x, int y) {
  // The surface matches the widget's allocation, so (x, y) in widget coordinates index it
  // directly.
  auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w.get_allocated_width(), w.get_allocated_height());
  auto cr = Cairo::Context::create(surface);
  // Painting white first makes every pixel opaque, so the premultiplied ARGB32 data can be read as
  // plain RGB and compared with onWhite.
  cr->set_source_rgb(1, 1, 1);
  cr->paint();
  gtk_widget_draw(w.gobj(), cr->cobj());
  surface->flush();
  // Rows are stride bytes apart, which can exceed width*4, so the row start is found through the
  // stride before indexing x.
  const auto* row = surface->get_data() + y * surface->get_stride();
  const uint32_t px = reinterpret_cast<const uint32_t*>(row)[x];
  return {static_cast<int>((px >> 16) & 0xFF), static_cast<int>((px >> 8) & 0xFF),
          static_cast<int>(px & 0xFF)};
}

::testing::AssertionResult near(Rgb got, Rgb want) {
  // A tolerance of 4 per channel absorbs rounding in the blend and small differences in rendering.
  if (std::abs(got.r - want.r) <= 4 && std::abs(got.g - want.g) <= 4 && std::abs(got.b - want.b) <= 4)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got rgb(" << got.r << "," << got.g << "," << got.b
                                       << "), want rgb(" << want.r << "," << want.g << "," << want.b << ")";
}

// The fill of a circle, read below its label.
Rgb circleFill(VoteButton& b) {
  const int w = b.get_allocated_width(), h = b.get_allocated_height();
  // The sample sits 0.32 of the circle's size below the centre, away from the label glyph; for the
  // middle preset (size 50) that is 16 px below the centre.
  return pixelAt(b, w / 2, h / 2 + static_cast<int>(b.preset().size * 0.32));
}
// The fill of a square, read beside its image.
Rgb squareFill(VoteButton& b) {
  // The sample is 12 px from the right and 14 px from the top, beside the image rather than on it.
  return pixelAt(b, b.get_allocated_width() - 12, 14);
}
// The outline of a chosen circle: just inside its top edge.
Rgb circleRim(VoteButton& b) {
  // m is the empty margin above the circle when it is centred vertically in the allocation; m + 1
  // is the first row inside its top edge.
  const int m = (b.get_allocated_height() - static_cast<int>(b.preset().size)) / 2;
  return pixelAt(b, b.get_allocated_width() / 2, m + 1);
}

bool atkChecked(Gtk::Widget& w) {
  // atk_object_ref_state_set returns a new reference, which is dropped again before returning.
  AtkStateSet* set = atk_object_ref_state_set(gtk_widget_get_accessible(w.gobj()));
  const bool checked = atk_state_set_contains_state(set, ATK_STATE_CHECKED);
  g_object_unref(set);
  return checked;
}
AtkRole atkRole(Gtk::Widget& w) {
  return atk_object_get_role(gtk_widget_get_accessible(w.gobj()));
}

// A real key press and release, as the window would get them from the keyboard.
void sendKey(Gtk::Window& window, guint keyval) {
  GdkDisplay* display = gdk_display_get_default();
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    // The window gets an extra reference because gdk_event_free releases the event's window.
    ev->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    ev->key.send_event = TRUE;
    ev->key.time = GDK_CURRENT_TIME;
    ev->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    // Key bindings match on the hardware keycode as well, so the first keymap entry for the keyval
    // supplies keycode and group; a keyval with no entry is sent without them.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0) {
      ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      ev->key.group = static_cast<guint8>(keys[0].group);
      // Shift+Tab arrives as ISO_Left_Tab with Shift held.
      if (keys[0].level == 1) ev->key.state = GDK_SHIFT_MASK;
    }
    g_free(keys);
    // The event carries the seat's keyboard as its device, as a real key press would.
    gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    // Pumping after each press and each release lets focus changes and handlers finish before the
    // next event or the caller's check.
    pump();
  }
}

// The input window of a widget that has no window of its own (a button's, an event box's).
GdkWindow* inputWindow(GdkWindow* parent, GtkWidget* widget) {
  // Depth-first search through the child GDK windows for the one whose user data is this widget;
  // returns null when none matches.
  for (GList* l = gdk_window_peek_children(parent); l; l = l->next) {
    auto* child = static_cast<GdkWindow*>(l->data);
    gpointer data = nullptr;
    gdk_window_get_user_data(child, &data);
    if (data == widget) return child;
    if (GdkWindow* found = inputWindow(child, widget)) return found;
  }
  return nullptr;
}

// A pointer click at the centre of target (or at (x, y) in its coordinates), delivered to the
// window under it as the pointer would deliver it.
void click(Gtk::Window& window, Gtk::Widget& target, std::optional<std::pair<int, int>> at = {}) {
  // The default point is the centre of the allocation; a given pair replaces both coordinates.
  int x = target.get_allocated_width() / 2, y = target.get_allocated_height() / 2;
  if (at) std::tie(x, y) = *at;
  GdkWindow* input = nullptr;
  // A button's input window comes from GTK directly; any other widget's is found by searching the
  // toplevel's window tree.
  if (auto* button = dynamic_cast<Gtk::Button*>(&target))
    input = gtk_button_get_event_window(button->gobj());
  else
    input = inputWindow(window.get_window()->gobj(), target.gobj());
  // ASSERT in a void helper ends only this helper, not the test, when no input window is found.
  ASSERT_NE(input, nullptr);
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    ev->button.window = GDK_WINDOW(g_object_ref(input));
    ev->button.send_event = TRUE;
    ev->button.time = GDK_CURRENT_TIME;
    ev->button.x = x;
    ev->button.y = y;
    int rx = 0, ry = 0;
    // The root coordinates are derived from the input window so x_root/y_root agree with the
    // window-relative x/y.
    gdk_window_get_root_coords(input, x, y, &rx, &ry);
    ev->button.x_root = rx;
    ev->button.y_root = ry;
    ev->button.button = 1;
    // On release the first button is still held, so its mask is set; on press no button is down
    // yet.
    ev->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    gdk_event_set_device(ev, pointer);
    gdk_event_set_source_device(ev, pointer);
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    pump();
  }
}

// Builds an option with only id, name and current vote set; every other field keeps VotingOption's
// default.
VotingOption option(const char* id, const char* name, std::optional<int64_t> vote) {
  VotingOption o;
  o.id = id;
  o.name = name;
  o.vote = vote;
  return o;
}

struct TestWindow {
  Gtk::Window window;
  Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 12};
  // The box is inset by 12 px and spaces its children 12 px apart inside the window.
  TestWindow(int width = 700, int height = 300) {
    window.set_default_size(width, height);
    box.set_border_width(12);
    window.add(box);
  }
  void show() {
    window.show_all();
    // Tests read allocations and pixels after show(), so it waits for a real frame first.
    waitForFrame(window, "the test window painted");
  }
  // Keyboard focus moves only inside the active window (without a window manager nobody
  // makes it active on its own).
  void activate() {
    gdk_window_focus(window.get_window()->gobj(), GDK_CURRENT_TIME);
    pumpUntil([&] { return window.is_active(); }, "the test window active");
  }
};

struct Vote {
  std::string optionId;
  int64_t value;
};

TEST(VotingIconWidgetTest, PresetsAndTheSimplifiedDisplay) {
  // make is one of the preset factories; its bool turns on the simplified display.
  struct Case {
    VotingIconWidget (*make)(bool);
    double size, fontSize, elevation;
  };
  const Case cases[] = {{VotingIconWidget::large, 60, 24, 6},
                        {VotingIconWidget::middle, 50, 18, 6},
                        {VotingIconWidget::small, 30, 16, 4},
                        {VotingIconWidget::middleResult, 60, 14.4, 4}};
  for (const auto& c : cases) {
    // Each preset is built twice, normal and simplified, to check what the simplified display
    // changes and what it keeps.
    const auto normal = c.make(false), slow = c.make(true);
    EXPECT_EQ(normal.size, c.size);
    EXPECT_EQ(normal.fontSize, c.fontSize);
    EXPECT_EQ(normal.elevation, c.elevation);
    EXPECT_EQ(slow.size, c.size);
    EXPECT_EQ(slow.elevation, std::nullopt) << "flat in the simplified display";
    // Faded only when a selection is given, is false, and the display is not simplified.
    EXPECT_TRUE(normal.decreaseTransparency(false));
    EXPECT_FALSE(normal.decreaseTransparency(true));
    EXPECT_FALSE(normal.decreaseTransparency(std::nullopt));
    EXPECT_FALSE(slow.decreaseTransparency(false));
  }
}

TEST(VoteCircleButtonTest, DrawnFillLabelAndStatesPerCase) {
  struct Case {
    const char* name;
    VotingIconWidget preset;
    std::optional<int64_t> value, index;
    std::optional<bool> selected;
    uint32_t drawnArgb;
    const char* label;
  };
  // Both presets are middle; the last case differs from the one above it only in the simplified
  // display.
  const auto mid = VotingIconWidget::middle(), slowMid = VotingIconWidget::middle(true);
  // Each case gives the value, the colour index and the selection, and the colour and label the
  // button should show; for example, value 3 not chosen is expected half-faded (alpha 0x7F),
  // chosen is fully opaque.
  const Case cases[] = {
      {"consensus-10 without vote: white", mid, std::nullopt,
       ConsensusColor::consensuColor("consensus-10", {}), std::nullopt, 0xFFFFFFFF, "?"},
      {"consensus-3 without vote: grey", mid, std::nullopt, ConsensusColor::consensuColor("consensus-3", {}),
       std::nullopt, ConsensusColor::kGrey, "?"},
      {"abstention: grey", mid, kAbst, kAbst, std::nullopt, ConsensusColor::kGrey, "/"},
      {"chosen: full colour", mid, 3, 7, true, 0xFFFF9900, "3"},
      {"not chosen: half opacity", mid, 3, 7, false, 0x7FFF9900, "3"},
      {"not chosen, simplified display: full colour", slowMid, 3, 7, false, 0xFFFF9900, "3"},
  };
  TestWindow t;
  std::vector<VoteCircleButton*> buttons;
  for (const auto& c : cases) {
    // All buttons go into one window and are shown together, so every case is checked after the
    // same layout pass.
    buttons.push_back(c.preset.circleButtonWidget(
        c.value, c.index, [] {}, std::nullopt, c.selected));
    t.box.pack_start(*buttons.back(), Gtk::PACK_SHRINK);
  }
  t.show();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    auto& b = *buttons[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(b.label(), c.label);
    EXPECT_EQ(b.fillColor(), c.drawnArgb);
    EXPECT_TRUE(near(circleFill(b), onWhite(c.drawnArgb)));
    // The size does not change with the selection.
    EXPECT_EQ(b.get_allocated_height(), buttons[0]->get_allocated_height());
    // Only an explicit true counts as checked; both false and nullopt must leave the state
    // unchecked.
    EXPECT_EQ(atkChecked(b), c.selected == true);
    // The chosen one is outlined, the others show their fill up to the rim.
    if (c.selected == true)
      EXPECT_TRUE(near(circleRim(b), {33, 33, 33}));
    else
      EXPECT_TRUE(near(circleRim(b), onWhite(c.drawnArgb)));
  }
  gtktest::saveScreenshot(t.window, "vote_controls_circles");
}

TEST(VoteSquareButtonTest, ImagesFillsAndLabelsPerVote) {
  struct Case {
    std::optional<int64_t> value;
    std::optional<bool> selected;
    bool slow;
    uint32_t drawnArgb;
    ConsensusColor::SquareImage image;
  };
  using Image = ConsensusColor::SquareImage;
  // Fields per case are value, selection, simplified display, expected drawn colour and image; the
  // last two cases show that a false selection fades the square unless the display is simplified.
  const Case cases[] = {
      {1, std::nullopt, false, ConsensusColor::kGreen, Image::thumbUp},
      {0, std::nullopt, false, ConsensusColor::kRed, Image::thumbDown},
      {kAbst, std::nullopt, false, ConsensusColor::kGrey, Image::abstention},
      {std::nullopt, std::nullopt, false, ConsensusColor::kWhite, Image::unknown},
      {1, true, false, ConsensusColor::kGreen, Image::thumbUp},
      {0, false, false, ConsensusColor::halfOpacity(ConsensusColor::kRed), Image::thumbDown},
      {0, false, true, ConsensusColor::kRed, Image::thumbDown},
  };
  TestWindow t;
  std::vector<VoteSquareButton*> imageOnly, labelled;
  // Column i holds case i: row 0 the image-only square, row 1 the labelled one.
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_column_spacing(12);
  grid->set_row_spacing(12);
  int column = 0;
  for (const auto& c : cases) {
    const auto iw = VotingIconWidget::small(c.slow);
    // A vote line's square shows the vote only: no action.
    imageOnly.push_back(iw.squareButtonWidget(c.value, nullptr, true, std::nullopt, c.selected));
    labelled.push_back(iw.squareButtonWidget(
        c.value, [] {}, false, std::string("Wahl"), c.selected));
    grid->attach(*imageOnly.back(), column, 0);
    grid->attach(*labelled.back(), column++, 1);
  }
  t.box.pack_start(*grid, Gtk::PACK_SHRINK);
  t.show();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(i);
    // Both variants of a case must show the same image and fill and be as tall as the first
    // image-only square.
    for (VoteSquareButton* b : {imageOnly[i], labelled[i]}) {
      EXPECT_EQ(b->look().image, c.image);
      EXPECT_TRUE(near(squareFill(*b), onWhite(c.drawnArgb)));
      EXPECT_EQ(b->get_allocated_height(), imageOnly[0]->get_allocated_height());
    }
    // 50 × 50 with the image alone; the label makes it wider.
    EXPECT_EQ(imageOnly[i]->get_allocated_width(), imageOnly[i]->get_allocated_height());
    EXPECT_GT(labelled[i]->get_allocated_width(), imageOnly[i]->get_allocated_width());
    EXPECT_EQ(labelled[i]->label(), "Wahl");
    // Without an action: an image with a name, not in the focus chain.
    EXPECT_EQ(atkRole(*imageOnly[i]), ATK_ROLE_IMAGE);
    EXPECT_FALSE(imageOnly[i]->get_can_focus());
  }
  // The thumb and the " / " are drawn in white over the fill; the " ? " in black over white.
  auto& up = *imageOnly[0];
  bool white = false;
  // Scans the middle column of the thumb-up square, 10 px in from top and bottom, for a pixel near
  // white.
  for (int y = 10; y < up.get_allocated_height() - 10 && !white; ++y)
    white = near(pixelAt(up, up.get_allocated_width() / 2, y), {255, 255, 255});
  EXPECT_TRUE(white) << "the thumb's outline crosses the middle column";
  gtktest::saveScreenshot(t.window, "vote_controls_squares");
}

TEST(EmbeddedVotingTest, RowsPerTypeMarkTheVoteAndRunTheAction) {
  struct Case {
    const char* name;
    const char* type;
    std::optional<int64_t> vote;
    bool slow, space;
    std::vector<int64_t> values;
  };
  // Fields per case are the row type, the current vote, the simplified display, whether there is
  // room, and the button values in order; every list ends with the abstention.
  const Case cases[] = {
      {"consensus3_none", "consensus-3", std::nullopt, false, true, {0, 1, 2, kAbst}},
      {"consensus5_vote3", "consensus-5", 3, false, true, {0, 1, 2, 3, 4, kAbst}},
      {"consensus5_vote3_simplified", "consensus-5", 3, true, true, {0, 1, 2, 3, 4, kAbst}},
      {"consensus10_abstention",
       "consensus-10",
       kAbst,
       false,
       true,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kAbst}},
      {"yesno_yes", "yes-no-rating", 1, false, true, {1, 0, kAbst}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds a new window and row, so a click in one case cannot change the next.
    TestWindow t;
    std::vector<Vote> votes;
    auto opt = option("opt-7", "Sommerfest", c.vote);
    auto* row = Gtk::make_managed<EmbeddedVoting>(
        c.type, opt,
        [&](const std::string& id, int64_t v) {
          votes.push_back({id, v});
        },
        c.slow, c.space);
    t.box.pack_start(*row, Gtk::PACK_SHRINK);
    t.show();
    // The row must build exactly one button per expected value, in the listed order.
    ASSERT_EQ(row->buttons().size(), c.values.size());
    EXPECT_EQ(atkRole(*row), ATK_ROLE_GROUPING);
    EXPECT_EQ(accessibleName(*row), "Sommerfest \u2013 " + ConsensusColor::rowQuestion(c.type));
    for (size_t i = 0; i < c.values.size(); ++i) {
      auto& b = *row->buttons()[i];
      // A button counts as chosen only when its value equals the current vote; with no vote none
      // is chosen.
      const bool chosen = c.vote == c.values[i];
      EXPECT_EQ(b.value(), c.values[i]);
      EXPECT_EQ(b.preset().size, 30) << "rows use the small preset";
      EXPECT_EQ(atkRole(b), ATK_ROLE_RADIO_BUTTON);
      EXPECT_EQ(atkChecked(b), chosen) << i;
      // Full colour for the chosen one (and for all in the simplified display), faded otherwise.
      EXPECT_EQ(b.decreaseTransparency(), !chosen && !c.slow) << i;
      // Squares and circles are sampled at different spots, so the button's actual type picks the
      // reader.
      const Rgb fill = dynamic_cast<VoteSquareButton*>(&b) ? squareFill(b) : circleFill(b);
      EXPECT_TRUE(near(fill, onWhite(b.fillColor()))) << i;
      EXPECT_EQ(b.preset().elevation.has_value(), !c.slow);
    }
    gtktest::saveScreenshot(t.window, std::string("vote_controls_row_") + c.name);
    // A click hands the option's id and the value over and marks the new choice.
    auto& last = *row->buttons().back();
    click(t.window, last);
    ASSERT_TRUE(pumpUntil([&] { return !votes.empty(); }, "the row's action"));
    EXPECT_EQ(votes.front().optionId, "opt-7");
    EXPECT_EQ(votes.front().value, c.values.back());
    // After the click the row's own vote follows the new value, and the clicked button reports
    // itself checked.
    EXPECT_EQ(row->vote(), c.values.back());
    EXPECT_TRUE(atkChecked(last));
  }
}

TEST(EmbeddedVotingTest, ColoursOfTheInlineConsensus5Row) {
  TestWindow t;
  // A null callback, since this test only reads colours.
  auto* row = Gtk::make_managed<EmbeddedVoting>("consensus-5", option("a", "A", 3), nullptr, false, true);
  t.box.pack_start(*row, Gtk::PACK_SHRINK);
  t.show();
  // The expected colours for values 0 to 4 and the abstention; with vote 3 only index 3 is drawn
  // in full, every other one at half opacity.
  const uint32_t scale[] = {0xFF00FF00, 0xFF66FF00, 0xFFCCFF00,
                            0xFFFF9900, 0xFFFF0000, ConsensusColor::kGrey};
  for (size_t i = 0; i < 6; ++i) {
    auto& b = *row->buttons()[i];
    const uint32_t drawn = i == 3 ? scale[i] : ConsensusColor::halfOpacity(scale[i]);
    EXPECT_TRUE(near(circleFill(b), onWhite(drawn))) << i;
  }
  EXPECT_EQ(row->buttons()[5]->label(), "/");
}

TEST(EmbeddedVotingTest, NoRowWithoutRoomOrForOtherTypes) {
  // Three cases: a type that could have a row but has no room, and two types that get no row even
  // with room.
  for (const auto& [type, space] : std::vector<std::pair<const char*, bool>>{
           {"consensus-10", false}, {"single-choice", true}, {"multiple-choice-2", true}}) {
    EmbeddedVoting row(type, option("a", "A", std::nullopt), nullptr, false, space);
    EXPECT_TRUE(row.empty()) << type;
  }
}

TEST(EmbeddedVotingTest, NamesOfTheControls) {
  // Buttons are built for rows that are never shown; names are read from their accessible objects
  // alone.
  EmbeddedVoting five("consensus-5", option("a", "Grillfest", std::nullopt), nullptr, false, true);
  EXPECT_EQ(accessibleName(*five.buttons()[3]), "Widerstand 3 \u2013 Grillfest");
  EXPECT_EQ(accessibleName(*five.buttons()[5]), "Enthaltung");
  EmbeddedVoting yesNo("yes-no-rating", option("a", "Grillfest", std::nullopt), nullptr, false, true);
  EXPECT_EQ(accessibleName(*yesNo.buttons()[0]), "Ja");
  EXPECT_EQ(accessibleName(*yesNo.buttons()[1]), "Nein");
  EXPECT_EQ(accessibleName(*yesNo.buttons()[2]), "Enthaltung");
  EXPECT_EQ(yesNo.buttons()[0]->label(), "Ja");
  // Yes keeps its case, while no and abstention carry upper-case labels; the accessible names stay
  // in normal case.
  EXPECT_EQ(yesNo.buttons()[1]->label(), "NEIN");
  EXPECT_EQ(yesNo.buttons()[2]->label(), "ENTHALTUNG");
  // Single buttons, as the ballot's vote line shows them, are named by their vote alone.
  Gtk::Box line;
  const auto mid = VotingIconWidget::middle();
  auto* unrated = mid.circleButtonWidget(std::nullopt, std::nullopt, [] {});
  auto* points = mid.circleButtonWidget(4, 4, [] {});
  auto* yes = mid.squareButtonWidget(1, nullptr, true);
  auto* abstention = mid.squareButtonWidget(kAbst, nullptr, true);
  // Adding the managed buttons to a box gives them a parent that deletes them with the box at the
  // end of the test.
  for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{unrated, points, yes, abstention}) line.add(*w);
  EXPECT_EQ(accessibleName(*unrated), "noch nicht bewertet");
  EXPECT_EQ(accessibleName(*points), "Widerstand 4");
  EXPECT_EQ(accessibleName(*yes), "Ja");
  EXPECT_EQ(accessibleName(*abstention), "Enthaltung");
  // A single button with an action is a plain push button that takes focus, unlike the radio
  // buttons inside a row.
  EXPECT_EQ(atkRole(*points), ATK_ROLE_PUSH_BUTTON);
  EXPECT_TRUE(points->get_can_focus());
}

TEST(EmbeddedVotingTest, KeyboardTabEntersArrowsMoveSpaceChooses) {
  TestWindow t;
  std::vector<Vote> votes;
  Gtk::Button before("vorher"), after("nachher");
  auto* row = Gtk::make_managed<EmbeddedVoting>(
      "consensus-3", option("opt-1", "Kuchen", 1),
      [&](const std::string& id, int64_t v) {
        votes.push_back({id, v});
      },
      false, true);
  t.box.pack_start(before, Gtk::PACK_SHRINK);
  t.box.pack_start(*row, Gtk::PACK_SHRINK);
  t.box.pack_start(after, Gtk::PACK_SHRINK);
  t.show();
  // Focus moves only in the active window, and the keys go to whichever widget has focus, so the
  // window is activated before focus is placed on the button ahead of the row.
  t.activate();
  before.grab_focus();
  const auto& b = row->buttons();
  // Tab lands on the chosen value, not on the row's first button.
  sendKey(t.window, GDK_KEY_Tab);
  EXPECT_TRUE(b[1]->is_focus());
  sendKey(t.window, GDK_KEY_Right);
  EXPECT_TRUE(b[2]->is_focus());
  sendKey(t.window, GDK_KEY_Right);
  EXPECT_TRUE(b[3]->is_focus());
  sendKey(t.window, GDK_KEY_Right);
  EXPECT_TRUE(b[3]->is_focus()) << "the arrows stop at the row's end";
  sendKey(t.window, GDK_KEY_Left);
  sendKey(t.window, GDK_KEY_Left);
  EXPECT_TRUE(b[1]->is_focus());
  // Two Left presses from b[3] reach b[1]; a third reaches b[0].
  sendKey(t.window, GDK_KEY_Left);
  EXPECT_TRUE(b[0]->is_focus());
  sendKey(t.window, GDK_KEY_space);
  ASSERT_TRUE(pumpUntil([&] { return !votes.empty(); }, "Space choosing the focused value"));
  EXPECT_EQ(votes.front().optionId, "opt-1");
  // Space handed over the focused value 0, not the earlier vote 1, and moved the check mark to
  // b[0] while focus stayed on it.
  EXPECT_EQ(votes.front().value, 0);
  EXPECT_TRUE(atkChecked(*b[0]));
  EXPECT_FALSE(atkChecked(*b[1]));
  EXPECT_TRUE(b[0]->is_focus());
  // One Tab leaves the whole row; Shift+Tab comes back to the chosen value.
  sendKey(t.window, GDK_KEY_Tab);
  EXPECT_TRUE(after.is_focus());
  sendKey(t.window, GDK_KEY_ISO_Left_Tab);
  // Shift+Tab returns to b[0] because it is now the chosen value.
  EXPECT_TRUE(b[0]->is_focus());
  gtktest::saveScreenshot(t.window, "vote_controls_row_keyboard_focus");
  sendKey(t.window, GDK_KEY_Right);
  // Right moves to b[1]; Return chooses it as Space did, giving a second recorded vote with value
  // 1.
  sendKey(t.window, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil([&] { return votes.size() == 2; }, "Enter choosing the focused value"));
  EXPECT_EQ(votes.back().value, 1);
}

// A ballot page stand-in: a page with the control that opens the pop-up, inside an overlay.
struct PopupHost {
  // A taller window than the default so the pop-up has room over the page.
  TestWindow t{700, 640};
  Gtk::Overlay overlay;
  Gtk::Box page{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button opener{"Abstimmen"};
  Gtk::Label filler{"Stimmzettel"};
  std::vector<Vote> votes;
  bool closed = false;
  VotePopup* popup = nullptr;
  PopupHost() {
    page.pack_start(filler, Gtk::PACK_EXPAND_WIDGET);
    page.pack_start(opener, Gtk::PACK_SHRINK);
    // The page is the overlay's only child; the pop-up is added as a second child, so removed()
    // counts on a return to one child.
    overlay.add(page);
    t.box.pack_start(overlay, Gtk::PACK_EXPAND_WIDGET);
    t.show();
    t.activate();
    // The opener holds focus before the pop-up opens, so the tests can check that it gets focus
    // back.
    opener.grab_focus();
  }
  VotePopup& open(const char* type, bool slow = false) {
    // The opener is passed to the pop-up; the tests check that focus returns to it after each way
    // of closing.
    popup = VotePopup::open(
        overlay, type, "Sommerfest", option("opt-3", "Sommerfest", std::nullopt),
        [this](const std::string& id, int64_t v) {
          votes.push_back({id, v});
        },
        slow, &opener);
    // closed is set from the pop-up's closed signal; it is never reset here, so callers that
    // reopen clear it themselves.
    popup->signalClosed().connect([this] { closed = true; });
    return *popup;
  }
  bool removed() { return overlay.get_children().size() == 1; }
};

TEST(VotePopupTest, ContentPerTypeAsAModalDialog) {
  struct Case {
    const char* type;
    std::vector<int64_t> values;
    std::vector<uint32_t> fills;
  };
  const uint32_t G = ConsensusColor::kGrey;
  // In the pop-up the abstention comes first; for consensus-10 and consensus-3 the fills list is
  // empty, so each expected colour comes from scaleColor.
  const Case cases[] = {
      {"consensus-5",
       {kAbst, 0, 1, 2, 3, 4},
       {G, 0xFF00FF00, 0xFF99FF00, 0xFFFFFF00, 0xFFFF6600, 0xFFFF0000}},
      {"consensus-10", {kAbst, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
      {"consensus-3", {kAbst, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
      {"yes-no-rating", {kAbst, 1, 0}, {G, ConsensusColor::kGreen, ConsensusColor::kRed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PopupHost h;
    // Opened in the simplified display, so the pop-up is fully opaque at once and its pixels can
    // be read without waiting for a fade.
    auto& p = h.open(c.type, true);
    EXPECT_FALSE(p.animated()) << "the simplified display shows it at once";
    EXPECT_EQ(p.get_opacity(), 1.0);
    ASSERT_TRUE(waitForFrame(p, "the pop-up painted"));
    EXPECT_EQ(atkRole(p), ATK_ROLE_DIALOG);
    EXPECT_EQ(accessibleName(p), "Sommerfest");
    EXPECT_EQ(p.appBar().title(), "Sommerfest");
    ASSERT_EQ(p.buttons().size(), c.values.size());
    EXPECT_TRUE(p.buttons().front()->is_focus()) << "the focus moves into the pop-up";
    for (size_t i = 0; i < c.values.size(); ++i) {
      auto& b = *p.buttons()[i];
      EXPECT_EQ(b.value(), c.values[i]);
      EXPECT_EQ(b.preset().size, 60) << "the pop-up uses the large preset";
      EXPECT_EQ(b.selected(), std::nullopt) << "no selection state in the pop-up";
      EXPECT_EQ(atkRole(b), ATK_ROLE_PUSH_BUTTON);
      const uint32_t want = c.fills.empty() ? ConsensusColor::scaleColor(c.values[i]) : c.fills[i];
      const Rgb fill = dynamic_cast<VoteSquareButton*>(&b) ? squareFill(b) : circleFill(b);
      EXPECT_TRUE(near(fill, onWhite(want))) << i;
    }
    // The page below shows through the grey veil at 90 %: a corner of the pop-up is grey.
    const Rgb veil = pixelAt(p, 5, p.get_allocated_height() - 5);
    EXPECT_TRUE(near(veil, onWhite(0xE59E9E9E)));
    gtktest::saveScreenshot(h.t.window, std::string("vote_controls_popup_") + c.type);
    // Tab and Shift+Tab stay inside the dialog, round and round: they never reach the page.
    std::vector<Gtk::Widget*> visited;
    for (guint key : {GDK_KEY_Tab, GDK_KEY_ISO_Left_Tab}) {
      // Each direction gets two presses more than there are buttons, so focus must wrap at least
      // once; every stop must still lie inside the pop-up.
      for (size_t i = 0; i < c.values.size() + 2; ++i) {
        sendKey(h.t.window, key);
        Gtk::Widget* focus = h.t.window.get_focus();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->is_ancestor(p)) << "Tab " << i << " left the pop-up";
        visited.push_back(focus);
      }
    }
    // Across both directions the back button and the last value button must each have held focus
    // at some point.
    EXPECT_NE(std::find(visited.begin(), visited.end(), &p.appBar().backButton()), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), p.buttons().back()), visited.end());
  }
}

TEST(VotePopupTest, EscapeClosesWithoutVoteAndReturnsFocus) {
  PopupHost h;
  // Opened without the simplified display, so a fade may still be running when Escape arrives.
  auto& p = h.open("consensus-10");
  ASSERT_TRUE(waitForFrame(p, "the pop-up painted"));
  sendKey(h.t.window, GDK_KEY_Escape);
  EXPECT_TRUE(h.closed);
  EXPECT_TRUE(h.votes.empty());
  EXPECT_TRUE(h.opener.is_focus());
  EXPECT_TRUE(pumpUntil([&] { return h.removed(); }, "the closed pop-up removed from the page"));
}

TEST(VotePopupTest, ClickBesideTheButtonsClosesWithoutVote) {
  PopupHost h;
  auto& p = h.open("consensus-5");
  // The click is sent only after the fade reaches full opacity.
  ASSERT_TRUE(pumpUntil([&] { return p.get_opacity() == 1.0; }, "the pop-up faded in"));
  // The bottom left corner of the grey veil, away from every button.
  click(h.t.window, p, std::make_pair(10, p.get_allocated_height() - 10));
  EXPECT_TRUE(pumpUntil([&] { return h.closed; }, "the pop-up closed by the click"));
  EXPECT_TRUE(h.votes.empty());
  EXPECT_TRUE(h.opener.is_focus());
  EXPECT_TRUE(pumpUntil([&] { return h.removed(); }, "the closed pop-up removed from the page"));
}

TEST(VotePopupTest, AButtonGivesItsValueAndCloses) {
  PopupHost h;
  auto& p = h.open("consensus-5", true);
  ASSERT_TRUE(waitForFrame(p, "the pop-up painted"));
  // By pointer: the button for 3 (colour index 8 in the pop-up).
  auto& three = *p.buttons()[4];
  ASSERT_EQ(three.value(), 3);
  EXPECT_EQ(dynamic_cast<VoteCircleButton&>(three).colourIndex(), 8);
  click(h.t.window, three);
  ASSERT_TRUE(pumpUntil([&] { return h.closed; }, "the pop-up closed by its button"));
  ASSERT_EQ(h.votes.size(), 1u);
  EXPECT_EQ(h.votes[0].optionId, "opt-3");
  EXPECT_EQ(h.votes[0].value, 3);
  EXPECT_TRUE(h.opener.is_focus());
  ASSERT_TRUE(pumpUntil([&] { return h.removed(); }, "the closed pop-up removed from the page"));

  // By keyboard: the focus starts on the abstention; Space chooses it.
  h.closed = false;
  auto& again = h.open("yes-no-rating", true);
  ASSERT_TRUE(waitForFrame(again, "the second pop-up painted"));
  // No key is needed to move first: focus starts on the first button, the abstention, so Space
  // chooses kAbst.
  sendKey(h.t.window, GDK_KEY_space);
  ASSERT_TRUE(pumpUntil([&] { return h.closed; }, "the pop-up closed by Space"));
  ASSERT_EQ(h.votes.size(), 2u);
  EXPECT_EQ(h.votes[1].value, kAbst);
  EXPECT_TRUE(h.opener.is_focus());
}

TEST(VotePopupTest, FadesInUnlessSimplifiedOrAnimationsOff) {
  auto settings = Gtk::Settings::get_default();
  // The animation setting is shared by the whole process, so it is saved here and put back at the
  // end.
  const bool animations = settings->property_gtk_enable_animations().get_value();
  settings->property_gtk_enable_animations() = true;
  {
    PopupHost h;
    auto& p = h.open("consensus-5");
    EXPECT_TRUE(p.animated());
    // With animations on, the pop-up starts below full opacity and reaches 1.0 through the main
    // loop.
    EXPECT_LT(p.get_opacity(), 1.0);
    EXPECT_TRUE(pumpUntil([&] { return p.get_opacity() == 1.0; }, "the fade to full opacity"));
  }
  settings->property_gtk_enable_animations() = false;
  {
    PopupHost h;
    auto& p = h.open("consensus-5");
    EXPECT_FALSE(p.animated());
    EXPECT_EQ(p.get_opacity(), 1.0);
  }
  settings->property_gtk_enable_animations() = animations;
}

}  // namespace
}  // namespace zelvor
