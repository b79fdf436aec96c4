// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "gtk_test_support.h"
#include "my_app.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/platform.h"
#include "ui/home/index_error_page.h"
#include "ui/home/index_page.h"
#include "utils/masked_input_formatter.h"
#include "widgets/button_submit.h"
#include "widgets/card_widget.h"
#include "widgets/loader_box.h"
#include "widgets/read_more_text.h"
#include "widgets/text_field_widget.h"

namespace zelvor {
namespace {
using gtktest::accessibleName;
using gtktest::pump;

// A window holding the application as the engine view would.
struct AppWindow {
  // Mounts the app without registering a controller first, so a test can register its own before
  // building the window.
  Gtk::Window window;
  Gtk::Box engineView;
  AppWindow() {
    window.set_default_size(1000, 700);
    window.add(engineView);
    MyApp::mount(GTK_WIDGET(engineView.gobj()));
    window.show_all();
    pump();
  }
  // Unlike a full app fixture, this only drops the navigator and the registry; no stores are
  // closed.
  ~AppWindow() {
    Platform::instance().navigator.reset();
    ControllerRegistry::instance().clear();
  }
  GtkNavigator& navigator() {
    // Unchecked cast, valid only while the mounted GtkNavigator is installed.
    return *std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator);
  }
};

TEST(MyAppTest, MountsPlatformServicesAndShowsTheHomePage) {
  AppWindow app;
  auto& p = Platform::instance();
  // Mounting installs each of these platform services.
  EXPECT_TRUE(p.dialogs && p.clipboard && p.files && p.urls);
  ASSERT_EQ(app.navigator().depth(), 1);
  EXPECT_NE(dynamic_cast<IndexPage*>(app.navigator().topPage()), nullptr);
}

TEST(IndexErrorPageTest, TextsNamesAndClosing) {
  // The profile store could not be opened: the error page is the only page.
  auto main = std::make_shared<MainController>();
  // Set before mounting, so the app shows the error page as its only page instead of the home.
  main->walletsBoxError = true;
  ControllerRegistry::instance().put(main);
  AppWindow app;
  auto* page = dynamic_cast<IndexErrorPage*>(app.navigator().topPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(app.navigator().depth(), 1);
  EXPECT_EQ(page->text().get_text(),
            "Die App kann nicht ernet gestartet werden, solange eine Instanz der App geöffnet ist.");
  EXPECT_EQ(page->closeButton().get_label(), "App schliessen");
  EXPECT_EQ(accessibleName(page->closeButton()), "App schliessen");
  EXPECT_TRUE(page->closeButton().get_sensitive());
  EXPECT_TRUE(gtktest::pumpUntil([&] { return page->text().get_mapped(); }, "the error page's text mapped"));
  // The screenshot's result is not checked here.
  gtktest::saveScreenshot(app.window, "index_error_page");
  // EXPECT_EXIT runs the click in a child process; closing the app must exit with code 0, and the
  // empty pattern accepts any output.
  EXPECT_EXIT(page->closeButton().clicked(), ::testing::ExitedWithCode(0), "");
}

TEST(ButtonSubmitTest, EnabledOnlyWhenActiveNotLoadingAndGivenCallback) {
  struct Case {
    bool active, loading, withCallback, enabled;
  };
  // The button is enabled only when active, not loading and given a callback; every other row must
  // leave it off.
  const Case cases[] = {
      {true, false, true, true},   {true, true, true, false},   {false, false, true, false},
      {true, false, false, false}, {false, true, false, false},
  };
  int pressed = 0;
  ButtonSubmit b("Senden", true, false, [&] { ++pressed; });
  Gtk::Window w;
  w.add(b);
  w.show_all();
  for (const auto& c : cases) {
    // A missing callback is passed as nullptr, which becomes an empty std::function.
    b.update(c.active, c.loading, c.withCallback ? std::function<void()>([&] { ++pressed; }) : nullptr);
    pump();
    EXPECT_EQ(b.get_sensitive(), c.enabled) << c.active << c.loading << c.withCallback;
    // The loader is visible exactly while loading, and the label stays visible beneath it.
    EXPECT_EQ(b.loader().get_visible(), c.loading);
    EXPECT_TRUE(b.label().get_visible());  // the label stays under the loader
  }
  // The earlier callbacks were never invoked, so the one click gives a count of 1.
  b.update(true, false, [&] { ++pressed; });
  b.clicked();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(accessibleName(b), "Senden");
}

TEST(LoaderBoxTest, VeilOnlyWhileLoading) {
  Gtk::Label child("Inhalt");
  auto* box = Widgets::loaderBox(child, false);
  Gtk::Window w;
  w.add(*box);
  w.show_all();
  pump();
  // The veil is hidden while not loading.
  EXPECT_FALSE(box->veil().get_visible());
  box->setLoading(true);
  EXPECT_TRUE(gtktest::pumpUntil([&] { return box->veil().get_mapped(); }, "the veil mapped"));
  box->setLoading(false);
  // Hiding the veil takes effect at once, without a pump.
  EXPECT_FALSE(box->veil().get_visible());
}

TEST(CardWidgetTest, TileTakesPrecedenceAndWidthFollowsTheWindow) {
  Gtk::Label tile("Kachel"), child("Inhalt");
  CardWidget card({.title = "Titel", .titleTile = &tile, .child = &child});
  // A title tile takes precedence over the title text, and a card with no options has no top
  // widget.
  EXPECT_EQ(card.topWidget(), &tile);
  CardWidget empty({});
  EXPECT_EQ(empty.topWidget(), nullptr);

  Gtk::Window w;
  w.set_default_size(1000, 400);
  w.add(card);
  w.show_all();
  // The default size is applied asynchronously, so the test waits for the real width before
  // measuring.
  ASSERT_TRUE(gtktest::pumpUntil([&] { return w.get_allocated_width() == 1000; }, "the window's 1000 px"));
  ASSERT_TRUE(gtktest::waitForFrame(child, "the card laid out"));
  EXPECT_EQ(child.get_allocated_width(), 800);  // fieldBoxMaxWidth of a 1000 px window
}

TEST(TextFieldWidgetTest, EyeButtonShowsAndHidesTheEntry) {
  auto value = std::make_shared<TextValue>();
  TextFieldWidget field({.controller = value,
                         .labelText = "Passwort",
                         .onChanged = [](const std::string&) {},
                         .obscureText = true});
  // obscureText is what creates the eye button; it starts with the entry hidden.
  ASSERT_NE(field.eyeButton(), nullptr);
  EXPECT_FALSE(field.entry()->get_visibility());
  EXPECT_EQ(accessibleName(*field.eyeButton()), "Eingabe anzeigen");
  EXPECT_EQ(accessibleName(*field.entry()), "Passwort");
  field.eyeButton()->clicked();
  EXPECT_TRUE(field.entry()->get_visibility());
  // The eye's accessible name follows the state, naming the action a click would perform.
  EXPECT_EQ(accessibleName(*field.eyeButton()), "Eingabe verbergen");
  field.eyeButton()->clicked();
  EXPECT_FALSE(field.entry()->get_visibility());

  TextFieldWidget plain({.labelText = "Name", .onChanged = [](const std::string&) {}});
  // Without obscureText there is no eye button; this field also has no controller.
  EXPECT_EQ(plain.eyeButton(), nullptr);
}

TEST(TextFieldWidgetTest, BoundBothWaysWithoutEchoes) {
  auto value = std::make_shared<TextValue>("Anna");
  std::vector<std::string> changes;
  int notifications = 0;
  value->addListener([&] { ++notifications; });
  TextFieldWidget field({.controller = value, .labelText = "Name", .onChanged = [&](const std::string& t) {
                           changes.push_back(t);
                         }});
  EXPECT_EQ(field.entry()->get_text(), "Anna");

  // An edit in the entry updates the bound value, reaches onChanged once and notifies the value's
  // listeners once.
  field.entry()->set_text("Anna Maier");  // the participant's edit
  EXPECT_EQ(value->text(), "Anna Maier");
  EXPECT_EQ(changes, std::vector<std::string>{"Anna Maier"});
  EXPECT_EQ(notifications, 1);

  // A change made on the value updates the entry but is not reported to onChanged, so the binding
  // does not echo back into itself.
  value->clear();  // the controller's change: shown, but not reported back as an edit
  EXPECT_EQ(field.entry()->get_text(), "");
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_EQ(notifications, 2);
}

TEST(TextFieldWidgetTest, TypingThroughAMask) {
  auto value = std::make_shared<TextValue>();
  TextFieldWidget field({.controller = value,
                         .labelText = "Code",
                         .onChanged = [](const std::string&) {},
                         .inputFormatters = {std::make_shared<MaskedInputFormatter>("###-###")}});
  Gtk::Window w;
  w.add(field);
  w.show_all();
  for (const char* ch : {"a", "b", "c", "d"}) {
    // insert_text advances pos past the inserted text, and set_position then moves the cursor
    // there as typing would.
    int pos = field.entry()->get_position();
    field.entry()->insert_text(ch, 1, pos);
    field.entry()->set_position(pos);
    pump();
  }
  // With the mask, the separator appears after the third character, so the cursor ends at 5, after
  // the fourth character.
  EXPECT_EQ(field.entry()->get_text(), "abc-d");
  EXPECT_EQ(value->text(), "abc-d");
  EXPECT_EQ(field.entry()->get_position(), 5);
  // Text consisting only of a separator is emptied by the mask.
  field.entry()->set_text("-");
  EXPECT_EQ(field.entry()->get_text(), "");
}

// Keys typed faster than the main loop idles: GTK moves the cursor after each insertion by what
// was typed, not by the separator the mask added; the next key must still land at the end.
TEST(TextFieldWidgetTest, FastKeysThroughAMaskLandInOrder) {
  auto value = std::make_shared<TextValue>();
  TextFieldWidget field({.controller = value,
                         .labelText = "Code",
                         .inputFormatters = {std::make_shared<MaskedInputFormatter>("##-##-##")}});
  Gtk::Window w;
  w.add(field);
  w.show_all();
  pump();
  // "insert-at-cursor" goes GTK's own way of typed text: insert, then move the cursor by it.
  for (const char* ch : {"1", "2", "3", "4", "5", "6"})
    g_signal_emit_by_name(field.entry()->gobj(), "insert-at-cursor", ch);
  // No idle has run between the keys.
  EXPECT_EQ(field.entry()->get_text(), "12-34-56");
  // The cursor is already at the end (8) before any idle has run.
  EXPECT_EQ(field.entry()->get_position(), 8);
  pump();
  // The bound value is checked only after a pump, and the cursor stays at the end.
  EXPECT_EQ(value->text(), "12-34-56");
  EXPECT_EQ(field.entry()->get_position(), 8);
}

TEST(ReadMoreTextTest, FiveLinesCollapseToThreeAndToggle) {
  std::string text;
  // Forty numbered words with trailing spaces, long enough to wrap past five lines at 300 px.
  for (int i = 0; i < 40; ++i) text += "Wort" + std::to_string(i) + " ";
  ReadMoreText more(text);
  Gtk::Window w;
  w.set_default_size(300, 400);
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  box.pack_start(more, Gtk::PACK_SHRINK);
  w.add(box);
  w.show_all();
  // Polls until the widget has a width and its text differs from the input, which shows that the
  // collapse has happened.
  ASSERT_TRUE(gtktest::pumpUntil([&] { return more.get_allocated_width() > 1 && more.get_text() != text; },
                                 "the text collapsed at its allocated width"));
  const int width = more.get_allocated_width();
  ASSERT_GE(more.fullLineCount(width), 5);

  const std::string collapsed = more.get_text();
  EXPECT_TRUE(more.collapsed());
  EXPECT_TRUE(collapsed.ends_with("\u2026 Show more")) << collapsed;
  // The collapsed text fits in three layout lines and begins with an unchanged prefix of the
  // input.
  EXPECT_EQ(more.get_layout()->get_line_count(), 3) << collapsed;
  EXPECT_TRUE(
      text.starts_with(collapsed.substr(0, collapsed.size() - std::string("\u2026 Show more").size())));

  more._onTapLink();
  pump();
  // Expanding shows the full text and then the link; the input's trailing space plus the link's
  // own space give two spaces.
  EXPECT_EQ(more.get_text(), text + " Show less");
  more._onTapLink();
  pump();
  // Collapsing again gives back the same collapsed text.
  EXPECT_EQ(more.get_text(), collapsed);

  ReadMoreText shortText("Kurz.");
  box.pack_start(shortText, Gtk::PACK_SHRINK);
  shortText.show();
  ASSERT_TRUE(gtktest::waitForFrame(shortText, "the short text laid out"));
  // Text shorter than the limit is left unchanged, with no link added.
  EXPECT_EQ(shortText.get_text(), "Kurz.");
}

}  // namespace
}  // namespace zelvor
