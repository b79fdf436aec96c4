// SPDX-License-Identifier: GPL-3.0-or-later
// The profile pages in the real window: create, unlock and import, their texts, accessible
// names, enabled buttons, Enter keys and states. Screenshots of each state are kept.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "controller/main_controller.h"
#include "controller/message_bar_controller.h"
#include "fake_platform.h"
#include "gtk_test_support.h"
#include "my_app.h"
#include "objects/storage/app_box.h"
#include "objects/storage/user_box.h"
#include "objects/wallet.h"
#include "platform/gtk/gtk_navigator.h"
#include "platform/platform.h"
#include "ui/home/index_page.h"
#include "ui/routes.h"
#include "ui/wallet/create_wallet_page.h"
#include "ui/wallet/decrypt_wallet_page.h"
#include "ui/wallet/import_wallet_page.h"
#include "utils/crypt/utf16_units.h"
#include "widgets/message_bar_area.h"

namespace zelvor {
namespace {
using gtktest::accessibleName;
using gtktest::pump;

// Unwraps the result of utf16Units without a check; every caller here passes plain ASCII
// passwords.
Utf16Units units(const std::string& s) {
  return *utf16Units(s);
}

// Depth-first search that returns the root itself when it is a T, otherwise the first T among its
// descendants in child order, or nullptr when there is none.
template <typename T>
T* findWidget(Gtk::Widget& root) {
  if (auto* t = dynamic_cast<T*>(&root)) return t;
  // Only containers are descended into; forall also visits internal children, so widgets that the
  // container's public child list leaves out are still found.
  if (auto* c = dynamic_cast<Gtk::Container*>(&root)) {
    T* found = nullptr;
    c->forall([&](Gtk::Widget& child) {
      // Once a match is found, the remaining children are skipped, so the earliest match wins.
      if (!found) found = findWidget<T>(child);
    });
    return found;
  }
  return nullptr;
}

// The application in a window with a running MainController and its data folder.
struct ProfileApp {
  Gtk::Window window;
  Gtk::Box engineView;
  std::shared_ptr<MainController> mc;

  // The order matters. The registry is cleared, a fresh MainController is registered and
  // initialised, and only then is the app mounted, so the mounted pages find that initialised
  // controller.
  ProfileApp() {
    ControllerRegistry::instance().clear();
    // put hands back the registered controller; the fixture keeps it for the teardown and for
    // checks on stored profiles.
    mc = ControllerRegistry::instance().put(std::make_shared<MainController>());
    runSync(mc->initController());
    window.set_default_size(900, 700);
    window.add(engineView);
    MyApp::mount(GTK_WIDGET(engineView.gobj()));
    window.show_all();
    // Runs pending events so the home page exists and is laid out before the test starts.
    pump();
  }
  // Teardown runs in order: pending events, then the navigator and its pages, then the stored
  // profiles, then the stores, the lock file and the registry.
  ~ProfileApp() {
    pump();
    Platform::instance().navigator.reset();
    // Every test starts from an empty profile store.
    if (mc->walletsBox) {
      // Every key is removed and the store is flushed, so nothing written by this test reaches the
      // next one.
      for (const auto& key : mc->walletsBox->keys()) mc->walletsBox->remove(key);
      mc->walletsBox->flush();
    }
    // walletsBox and the inner boxes of appBox and userBox are closed together; a null entry (a
    // store that never opened) is skipped.
    for (auto& box :
         {mc->walletsBox, mc->appBox ? mc->appBox->box : nullptr, mc->userBox ? mc->userBox->box : nullptr})
      if (box) box->close();
    // Waits for the lock file deletion to finish before the registry is emptied.
    runSync(mc->lockFileDelete());
    ControllerRegistry::instance().clear();
  }
  // The cast is unchecked and dereferenced; it depends on MyApp::mount having installed a
  // GtkNavigator and is unusable after the teardown resets it.
  GtkNavigator& nav() { return *std::static_pointer_cast<GtkNavigator>(Platform::instance().navigator); }
  template <typename P>
  P* top() {
    // Returns nullptr when the top page is of another type; the tests use this both in assertions
    // and as a polling condition.
    return dynamic_cast<P*>(nav().topPage());
  }
  // EXPECT rather than ASSERT: a failed screenshot marks the test failed but lets it run on.
  void shot(const std::string& name) { EXPECT_TRUE(gtktest::saveScreenshot(window, name)); }
  // A stored, locked profile.
  std::shared_ptr<Wallet> storedLocked(const std::string& name, const std::string& pwd) {
    // Builds a new account with fresh keys encrypted under pwd, which the controller then stores.
    auto w = std::make_shared<Wallet>();
    w->wallet = std::make_shared<Account>(Mode::wallet);
    w->wallet->name = name;
    w->wallet->createNewKeys();
    w->wallet->encryptKeys(units(pwd));
    w->pwdBytes = units(pwd);
    // Handing the profile over as decrypted is what stores it; its YAML is read back while it is
    // still unlocked.
    runSync(mc->onWalletDecrypted(w));
    const auto text = *mc->getYamlWallet(*w->walletId());
    runSync(mc->lockWallet());
    // The caller gets a separate object parsed from the stored text, without password bytes, so an
    // unlock page can be tested on it.
    return Wallet::fromYaml(text);
  }
};

// set_text replaces the whole text and fires the entry's change handlers; the pump lets the page
// redraw its button states.
void type(TextFieldWidget& field, const std::string& text) {
  field.entry()->set_text(text);
  pump();
}

TEST(CreateWalletPageTest, EnablingRulesEnterKeysAndTheConfirmation) {
  ProfileApp app;
  auto* home = app.top<IndexPage>();
  ASSERT_NE(home, nullptr);
  // Opened from the home, as its card does.
  auto homeController = home->controller();
  // Goes through the home controller's flow rather than a direct push, so the home page stays
  // below the new page.
  homeController->runFlow(homeController->goToCreateWallet());
  auto* page = app.top<CreateWalletPage>();
  ASSERT_NE(page, nullptr);
  // Waits for a drawn frame so that the allocation and focus checks below see real values.
  ASSERT_TRUE(gtktest::waitForFrame(*page, "the creation page laid out"));
  EXPECT_EQ(page->appBar()->title(), "Benutzerprofil einrichten");
  EXPECT_TRUE(page->appBar()->backButton().get_visible());
  EXPECT_EQ(accessibleName(*page->nameField().entry()), "Name");
  EXPECT_EQ(accessibleName(*page->pwdField().entry()), "Passwort");
  EXPECT_EQ(accessibleName(*page->pwdRepeatField().entry()), "Passwort wiederholen");
  EXPECT_EQ(page->nameField().entry()->get_placeholder_text(), "Name");
  // The repeat field shows the same placeholder as the password field, not its own label.
  EXPECT_EQ(page->pwdRepeatField().entry()->get_placeholder_text(), "Passwort");
  EXPECT_TRUE(page->nameField().entry()->get_visibility());
  EXPECT_FALSE(page->pwdField().entry()->get_visibility());
  EXPECT_FALSE(page->pwdRepeatField().entry()->get_visibility());
  ASSERT_NE(page->pwdField().eyeButton(), nullptr);
  EXPECT_EQ(page->pwdField().entry()->get_invisible_char(), U'*');
  EXPECT_EQ(accessibleName(page->finishButton()), "Fertigstellen");
  EXPECT_TRUE(page->inputView().get_mapped());
  EXPECT_FALSE(page->doneView().get_visible());
  EXPECT_FALSE(page->fatalErrorLabel().get_visible());
  EXPECT_LE(page->nameField().entry()->get_allocated_width(), 350);
  // The name field holds the focus when the page opens.
  EXPECT_TRUE(page->nameField().entry()->has_focus());

  struct Step {
    const char* name;
    const char* pwd;
    const char* repeat;
    bool enabled;
  };
  // Each row sets all three fields in turn and gives the expected sensitivity of the finish
  // button. A one-character name keeps the button off, and two characters with empty passwords
  // turn it on. Once a password is typed, the repeat must equal it.
  const Step steps[] = {
      {"A", "", "", false},
      {"An", "", "", true},
      {"Anna Maier", "x", "", false},
      {"Anna Maier", "Pw-4711", "Pw-471", false},
      {"Anna Maier", "Pw-4711", "Pw-4711", true},
  };
  for (const auto& s : steps) {
    type(page->nameField(), s.name);
    type(page->pwdField(), s.pwd);
    type(page->pwdRepeatField(), s.repeat);
    // The streamed values name the row that failed.
    EXPECT_EQ(page->finishButton().get_sensitive(), s.enabled) << s.name << "/" << s.pwd << "/" << s.repeat;
  }
  app.shot("create_wallet_page");

  // Enter in the name field only redraws.
  page->nameField().entry()->activate();
  pump();
  EXPECT_FALSE(page->controller()->walletCreated);
  // Enter in the repeat field while the passwords differ does nothing.
  type(page->pwdRepeatField(), "Pw-471");
  page->pwdRepeatField().entry()->activate();
  pump();
  EXPECT_FALSE(page->controller()->walletCreated);
  // No profile was stored either.
  EXPECT_TRUE(app.mc->walletsInBox().empty());

  // The eye shows the password and hides it again.
  page->pwdField().eyeButton()->clicked();
  EXPECT_TRUE(page->pwdField().entry()->get_visibility());
  page->pwdField().eyeButton()->clicked();
  EXPECT_FALSE(page->pwdField().entry()->get_visibility());

  // Enter in the repeat field once they match creates the profile.
  type(page->pwdRepeatField(), "Pw-4711");
  page->pwdRepeatField().entry()->activate();
  // Creation runs asynchronously; pumpUntil spins the main loop until the flag is set, or fails
  // with the given text.
  ASSERT_TRUE(gtktest::pumpUntil([&] { return page->controller()->walletCreated; }, "the profile created"));
  pump();
  EXPECT_EQ(page->appBar()->title(), "Benutzerprofil eingerichtet");
  // After creation the input view is hidden and the confirmation view takes its place.
  EXPECT_FALSE(page->inputView().get_visible());
  EXPECT_TRUE(gtktest::pumpUntil([&] { return page->doneView().get_mapped(); }, "the confirmation mapped"));
  EXPECT_EQ(accessibleName(page->understoodButton()), "Verstanden");
  ASSERT_TRUE(app.mc->wallet);
  EXPECT_EQ(app.mc->wallet->wallet->name, "Anna Maier");
  EXPECT_EQ(app.mc->walletsInBox().size(), 1u);
  app.shot("create_wallet_page_done");

  // "Verstanden": back to the same home page (its controller kept), which shows the new
  // profile; the password fields were wiped.
  auto pwd = page->controller()->pwdController;
  page->understoodButton().clicked();
  pump();
  // Only the home page remains on the stack.
  EXPECT_EQ(app.nav().depth(), 1);
  // Pointer equality shows that the same home page and controller are still in use, not a rebuilt
  // one.
  EXPECT_EQ(app.top<IndexPage>(), home);
  EXPECT_EQ(home->controller(), homeController);
  EXPECT_EQ(pwd->text(), "");
  // The home page's cards update asynchronously, so the test polls until they show the new
  // profile.
  EXPECT_TRUE(gtktest::pumpUntil(
      [&] {
        return home->visibleCards() == std::vector<std::string>{"shortCode", "events"};
      },
      "the home with the new profile"));
}

TEST(CreateWalletPageTest, EnterInThePasswordFieldAndTheFatalError) {
  ProfileApp app;
  // pushed is the task of the route's result; it is awaited only after the page has closed.
  auto pushed = app.nav().push<CreateWalletRoute>();
  auto* page = app.top<CreateWalletPage>();
  ASSERT_NE(page, nullptr);
  // Enter in the password field submits, but only when the rules allow it.
  type(page->nameField(), "Anna");
  // Name and password are set but the repeat is empty, so the rules keep the submit off and Enter
  // is ignored.
  type(page->pwdField(), "a");
  page->pwdField().entry()->activate();
  pump();
  EXPECT_FALSE(page->controller()->walletCreated);

  auto c = page->controller();
  // The fatal state is set directly on the controller, and updateMe makes the page redraw from it.
  c->fatalError = true;
  c->fatalErrorText =
      "_createAndEncryptWallet: Create Wallet..\nCreate Wallet: OK\nthe profile was not saved";
  c->updateMe();
  pump();
  EXPECT_TRUE(
      gtktest::pumpUntil([&] { return page->fatalErrorLabel().get_mapped(); }, "the fatal error mapped"));
  // The label puts a fixed heading and a blank line before the controller's text.
  EXPECT_EQ(page->fatalErrorLabel().get_text(), "Fatal Error: Can not create keys\n\n" + c->fatalErrorText);
  app.shot("create_wallet_page_fatal_error");
  // The fatal state is cleared again, so the creation below runs with the label hidden.
  c->fatalError = false;
  c->updateMe();

  type(page->pwdRepeatField(), "a");
  // With the repeat matching, Enter in the password field itself submits.
  page->pwdField().entry()->activate();
  ASSERT_TRUE(gtktest::pumpUntil([&] { return c->walletCreated; }, "the profile created"));
  EXPECT_FALSE(page->fatalErrorLabel().get_visible());

  // Back from the confirmation: the page closes without a result.
  page->appBar()->backButton().clicked();
  ASSERT_TRUE(
      gtktest::pumpUntil([&] { return app.nav().depth() == 1; }, "the page closed by the back arrow"));
  EXPECT_FALSE(runSync(std::move(pushed)));
}

TEST(DecryptWalletPageTest, WrongPasswordWaitingStateAndUnlock) {
  ProfileApp app;
  // Stored and locked, so the page below unlocks a profile the controller already knows.
  auto locked = app.storedLocked("Anna Maier", "Pw-4711");
  auto pushed = app.nav().push<DecryptWalletRoute>(locked);
  auto* page = app.top<DecryptWalletPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(gtktest::waitForFrame(*page, "the unlock page laid out"));
  // The title carries the profile's name.
  EXPECT_EQ(page->appBar()->title(), "Passwort eingeben (Anna Maier)");
  EXPECT_EQ(accessibleName(*page->pwdField().entry()), "Passwort");
  EXPECT_EQ(page->pwdField().entry()->get_placeholder_text(), "Passwort");
  EXPECT_FALSE(page->pwdField().entry()->get_visibility());
  EXPECT_LE(page->pwdField().entry()->get_allocated_width(), 250);
  EXPECT_TRUE(page->pwdField().entry()->has_focus());
  EXPECT_EQ(accessibleName(page->submitButton()), "Weiter");
  // The submit is enabled even while the field is empty.
  EXPECT_TRUE(page->submitButton().get_sensitive());
  EXPECT_FALSE(page->pwdField().errorLabel().get_visible());

  // A wrong password by Enter.
  type(page->pwdField(), "Pw-4712");
  // A wrong password keeps the page open (depth 2), shows the error and leaves the button enabled.
  page->pwdField().entry()->activate();
  pump();
  EXPECT_TRUE(
      gtktest::pumpUntil([&] { return page->pwdField().errorLabel().get_mapped(); }, "the error mapped"));
  EXPECT_EQ(page->pwdField().errorLabel().get_text(), "Passwort falsch");
  EXPECT_EQ(app.nav().depth(), 2);
  EXPECT_TRUE(page->submitButton().get_sensitive());
  app.shot("decrypt_wallet_page_wrong_password");

  // The waiting state.
  page->controller()->isDecrypting = true;
  page->controller()->updateMe();
  pump();
  EXPECT_FALSE(page->submitButton().get_sensitive());
  EXPECT_TRUE(page->submitButton().loader().get_visible());
  app.shot("decrypt_wallet_page_waiting");
  page->controller()->isDecrypting = false;
  page->controller()->updateMe();

  // The right password by the button.
  type(page->pwdField(), "Pw-4711");
  page->submitButton().clicked();
  ASSERT_TRUE(gtktest::pumpUntil([&] { return app.nav().depth() == 1; }, "the unlock page closed"));
  // A successful unlock closes the page with the result true.
  EXPECT_EQ(runSync(std::move(pushed)), std::optional<bool>(true));
  // The object passed into the route is the one that now holds the password bytes.
  EXPECT_TRUE(locked->pwdBytes);  // the profile handed in, unlocked
}

TEST(DecryptWalletPageTest, TitleFallsBackToTheUserIdAndBackGivesNoResult) {
  Wallet w;
  w.wallet = std::make_shared<Account>(Mode::wallet);
  // With neither a name nor a user id the parentheses are empty; a user id is used without a name,
  // and a name wins when both are set.
  EXPECT_EQ(DecryptWalletPage::title(&w), "Passwort eingeben ()");
  w.wallet->userId = "u-77";
  EXPECT_EQ(DecryptWalletPage::title(&w), "Passwort eingeben (u-77)");
  w.wallet->name = "Anna";
  EXPECT_EQ(DecryptWalletPage::title(&w), "Passwort eingeben (Anna)");

  ProfileApp app;
  auto locked = app.storedLocked("Bert", "pw");
  auto pushed = app.nav().push<DecryptWalletRoute>(locked);
  auto* page = app.top<DecryptWalletPage>();
  ASSERT_NE(page, nullptr);
  auto pwd = page->controller()->pwdController;
  // Text half typed and then abandoned by the back arrow.
  type(page->pwdField(), "halb getippt");
  page->appBar()->backButton().clicked();
  ASSERT_TRUE(
      gtktest::pumpUntil([&] { return app.nav().depth() == 1; }, "the page closed by the back arrow"));
  EXPECT_FALSE(runSync(std::move(pushed)));
  // Closing the page empties the field's value, and the profile stays locked.
  EXPECT_EQ(pwd->text(), "");  // wiped with the page
  EXPECT_FALSE(locked->pwdBytes);
}

TEST(ImportWalletPageTest, TextsErrorAndTheWholeImport) {
  ProfileApp app;
  // A profile exported from another device.
  auto other = std::make_shared<Wallet>();
  other->wallet = std::make_shared<Account>(Mode::wallet);
  other->wallet->name = "Carla";
  other->wallet->createNewKeys();
  other->wallet->encryptKeys(units("Pw-Carla"));
  const std::string fileText = other->toYaml();
  auto files = std::make_shared<fakes::FakeFileChooser>();
  // The fake file chooser replaces the platform's own, so the choose button reads openResult
  // instead of asking the user.
  Platform::instance().files = files;

  auto pushed = app.nav().push<ImportWalletRoute>();
  auto* page = app.top<ImportWalletPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(gtktest::waitForFrame(*page, "the import page laid out"));
  EXPECT_EQ(page->appBar()->title(), "Benutzerprofil importieren");
  EXPECT_EQ(accessibleName(page->chooseButton()), "Datei auswählen");
  EXPECT_TRUE(page->chooseButton().get_sensitive());
  EXPECT_FALSE(page->errorLabel().get_visible());
  app.shot("import_wallet_page");

  // Text that is not a profile gives the error, and choosing stays possible.
  files->openResult = std::string("kein Profil");
  page->chooseButton().clicked();
  ASSERT_TRUE(gtktest::pumpUntil([&] { return page->errorLabel().get_mapped(); }, "the error mapped"));
  EXPECT_EQ(page->errorLabel().get_text(), "Wrong wallet file");
  EXPECT_TRUE(page->chooseButton().get_sensitive());
  app.shot("import_wallet_page_wrong_file");

  // A valid file pushes the unlock page on top of the import page, and the earlier error is
  // cleared.
  files->openResult = fileText;
  page->chooseButton().clicked();
  ASSERT_TRUE(gtktest::pumpUntil([&] { return app.top<DecryptWalletPage>() != nullptr; }, "the unlock page"));
  EXPECT_FALSE(page->errorLabel().get_visible());
  auto* unlock = app.top<DecryptWalletPage>();
  EXPECT_EQ(unlock->appBar()->title(), "Passwort eingeben (Carla)");
  type(unlock->pwdField(), "Pw-Carla");
  unlock->pwdField().entry()->activate();
  // Depth 1 means both the unlock page and the import page have closed.
  ASSERT_TRUE(gtktest::pumpUntil([&] { return app.nav().depth() == 1; }, "back on the home"));
  auto handed = runSync(std::move(pushed));
  // The result is an optional holding the profile pointer; both must be set.
  ASSERT_TRUE(handed && *handed);
  // The imported profile becomes the controller's current profile with the exported id, and it is
  // the only stored one.
  EXPECT_EQ(app.mc->wallet, *handed);
  EXPECT_EQ((*handed)->walletId(), other->walletId());
  EXPECT_EQ(app.mc->walletsInBox().size(), 1u);
}

TEST(MessageBarAreaTest, ShowsTheNoticeAndCloses) {
  ProfileApp app;
  // The message bar area is not reachable from any page, so the whole window tree is searched for
  // it.
  auto* area = findWidget<MessageBarArea>(app.window);
  ASSERT_NE(area, nullptr);
  EXPECT_FALSE(area->get_visible());
  MessageBarController::to()->show("Die Datei wurde gespeichert in: /home/anna/Dokumente/profil.txt", 5000);
  EXPECT_TRUE(gtktest::pumpUntil([&] { return area->get_mapped(); }, "the message bar mapped"));
  EXPECT_EQ(area->messageLabel().get_text(),
            "Die Datei wurde gespeichert in: /home/anna/Dokumente/profil.txt");
  EXPECT_EQ(accessibleName(area->closeButton()), "Schließen");
  app.shot("message_bar");
  // Closing by the button hides the area after a single pump.
  area->closeButton().clicked();
  pump();
  EXPECT_FALSE(area->get_visible());
}

}  // namespace
}  // namespace zelvor
