// SPDX-License-Identifier: GPL-3.0-or-later
// A page with every shared element, drawn in the real theme; its screenshot is kept under
// build/tests/screenshots for a look.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "controller/controller_registry.h"
#include "controller/error_message_snack_bar_controller.h"
#include "gtk_test_support.h"
#include "my_app.h"
#include "pages/page_registry.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/platform.h"
#include "utils/masked_input_formatter.h"
#include "widgets/button_sub.h"
#include "widgets/button_submit.h"
#include "widgets/card_widget.h"
#include "widgets/error_message_snack_bar.h"
#include "widgets/loader_box.h"
#include "widgets/my_app_bar.h"
#include "widgets/read_more_text.h"
#include "widgets/scroll_body.h"
#include "widgets/snack_bar_area.h"
#include "widgets/text_field_widget.h"
#include "widgets/text_label.h"
#include "widgets/widgets.h"

namespace zelvor {
namespace {

class ShowcasePage : public Page {
 public:
  // The title is given here, but bar_ is declared after body_ and errorBar_, so it is constructed
  // last; setAppBar and addAction run in the body, when all three members exist.
  explicit ShowcasePage(const PageContext& ctx) : Page(ctx.routeId), bar_("Beispielseite") {
    setAppBar(bar_);
    bar_.addAction(*iconButton("view-refresh-symbolic", "Aktualisieren"));
    bar_.addAction(*iconButton("open-menu-symbolic", "Menü"));
    // Each row is a builder lambda that returns a new managed card. ScrollBody receives the
    // builders, not finished widgets, and the test later reads builtCount to see that at least one
    // row was built.
    std::vector<ScrollBody::RowBuilder> rows;
    rows.push_back([] {
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      // The first card stacks a plain field with a hint, a password field pre-filled through a
      // shared TextValue and obscured, and a code field that shows an error text and formats input
      // through a masked formatter.
      col->pack_start(
          *Gtk::make_managed<TextFieldWidget>(TextFieldWidget::Params{
              .hintText = "Dein Name", .labelText = "Name", .onChanged = [](const std::string&) {}}),
          Gtk::PACK_SHRINK);
      col->pack_start(*Gtk::make_managed<TextFieldWidget>(
                          TextFieldWidget::Params{.controller = std::make_shared<TextValue>("geheim"),
                                                  .labelText = "Passwort",
                                                  .onChanged = [](const std::string&) {},
                                                  .obscureText = true}),
                      Gtk::PACK_SHRINK);
      col->pack_start(*Gtk::make_managed<TextFieldWidget>(TextFieldWidget::Params{
                          .labelText = "Teilnahmecode",
                          .errorText = std::string("Der Code ist zu kurz"),
                          .onChanged = [](const std::string&) {},
                          .inputFormatters = {std::make_shared<MaskedInputFormatter>("####-####")}}),
                      Gtk::PACK_SHRINK);
      col->pack_start(*Gtk::make_managed<ButtonSubmit>("Weiter", true, false, [] {}), Gtk::PACK_SHRINK);
      col->pack_start(*Gtk::make_managed<ButtonSubmit>("Senden", true, true, [] {}), Gtk::PACK_SHRINK);
      return Gtk::make_managed<CardWidget>(
          CardWidget::Params{.title = "Profil anlegen", .spaceBeforeChild = true, .child = col});
    });
    rows.push_back([] {
      std::string text;
      // Sixty numbered sentences give ReadMoreText a text far longer than one card line.
      for (int i = 0; i < 60; ++i) text += "Beschreibung der Veranstaltung " + std::to_string(i) + ". ";
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      col->pack_start(*Gtk::make_managed<ReadMoreText>(text), Gtk::PACK_SHRINK);
      auto* filters = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      filters->pack_start(*Gtk::make_managed<ButtonSub>("Aktiv", [] {}), Gtk::PACK_SHRINK);
      // The second filter button gets no action, so a button with an action and one without are
      // drawn side by side.
      filters->pack_start(*Gtk::make_managed<ButtonSub>("Vergangen", nullptr), Gtk::PACK_SHRINK);
      col->pack_start(*Gtk::make_managed<TextLabel>("Veranstaltungsfilter:", *filters), Gtk::PACK_SHRINK);
      return Gtk::make_managed<CardWidget>(CardWidget::Params{
          .titleTile = CardWidget::listTileTitle(Widgets::loaderM(), "Meine Veranstaltungen",
                                                 Gtk::make_managed<Gtk::Label>("3 Abstimmungen")),
          .child = col});
    });
    rows.push_back([] {
      auto* inner = Gtk::make_managed<Gtk::Label>("Wird geladen …");
      // A width of -1 keeps the natural width; the fixed height of 120 gives the loader box an
      // area of visible size to cover.
      inner->set_size_request(-1, 120);
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      col->pack_start(*Widgets::loaderBox(*inner, true), Gtk::PACK_SHRINK);
      col->pack_start(*Gtk::make_managed<ButtonMain>(
                          "Stimmzettel absenden", [] {}, ButtonMain::styleVoting),
                      Gtk::PACK_SHRINK);
      return Gtk::make_managed<CardWidget>(CardWidget::Params{.title = "Abstimmung", .child = col});
    });
    // The body takes all spare height, and the error bar keeps its natural height below it.
    body_.setRows(std::move(rows));
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(errorBar_, Gtk::PACK_SHRINK);
    show_all();
  }
  // body_ and errorBar_ are public so the test can read body_.builtCount() through the page
  // pointer.
  ScrollBody body_;
  // The test pumps the main loop until the error snack bar controller reports a visible bar, which
  // it expects once this member exists.
  ErrorMessageSnackBar errorBar_{
      ErrorBarInput{"resp-1", std::nullopt, "[ERROR]: Der Server antwortet nicht", "HTTP 503"}};

 private:
  MyAppBar bar_;
};

// The route has no argument and no result; name is the key it is registered under.
struct ShowcaseRoute {
  using Arg = NoArg;
  using Result = NoResult;
  static constexpr const char* name = "ShowcasePage";
};
// A namespace-scope object, built before the test runs; it ties ShowcaseRoute to this factory, so
// pushing the route yields a ShowcasePage.
const PageRegistration<ShowcaseRoute> reg([](const PageContext& ctx, const NoArg&) {
  return std::make_unique<ShowcasePage>(ctx);
});

TEST(Showcase, EveryElementInTheTheme) {
  // The registry is shared across tests, so it is cleared first to keep controllers from earlier
  // tests out, and again at the end.
  ControllerRegistry::instance().clear();
  Gtk::Window window;
  Gtk::Box engineView;
  window.set_default_size(1000, 760);
  window.add(engineView);
  // The app is mounted into a plain box through its raw GtkWidget; the test then takes the
  // navigator from Platform, which it expects to be set by now.
  MyApp::mount(GTK_WIDGET(engineView.gobj()));
  window.show_all();
  // static_pointer_cast does no type check; it relies on the navigator being the GTK one.
  auto nav = std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator);
  auto result = nav->push<ShowcaseRoute>();
  // The dynamic_cast fails to null if the pushed route built any other page type, which the next
  // assertion catches.
  auto* page = dynamic_cast<ShowcasePage*>(nav->topPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(gtktest::pumpUntil(
      [] { return ErrorMessageSnackBarController::to()->visibleBar().has_value(); }, "the error bar"));
  // Waiting for a painted frame makes the allocated sizes real before the height of the app bar is
  // compared with kHeight.
  ASSERT_TRUE(gtktest::waitForFrame(*page->appBar(), "the showcase laid out"));
  EXPECT_EQ(page->appBar()->get_allocated_height(), MyAppBar::kHeight);
  EXPECT_TRUE(page->appBar()->backButton().get_visible());
  EXPECT_GE(page->body_.builtCount(), 1);
  EXPECT_TRUE(gtktest::saveScreenshot(window, "showcase"));

  // The bar's copy button puts the raw text on the clipboard; closing hides it.
  ErrorMessageSnackBarController::to()->hide();
  // The local navigator pointer, the platform's own and the controllers are released before the
  // test returns, so none of them outlives the window and box declared above.
  nav.reset();
  Platform::instance().navigator.reset();
  ControllerRegistry::instance().clear();
}

}  // namespace
}  // namespace zelvor
