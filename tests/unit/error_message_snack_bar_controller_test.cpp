// SPDX-License-Identifier: GPL-3.0-or-later
#include "controller/error_message_snack_bar_controller.h"

#include <gtest/gtest.h>

#include "async/async.h"
#include "controller/controller_registry.h"
#include "objects/error_message.h"
#include "objects/server_response.h"
#include "virtual_clock.h"

namespace zelvor {
namespace {

class SnackBarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { ControllerRegistry::instance().clear(); }
  void TearDown() override { ControllerRegistry::instance().clear(); }

  // Builds a bar the way a page does: ids first, then the end-of-frame step.
  bool build(const ErrorBarInput& in) {
    auto c = ErrorMessageSnackBarController::to();
    c->initController(in.serverResponseId, in.errorMessageResponseId);
    return c->present(in);
  }
};

TEST_F(SnackBarControllerTest, SharedInstanceRegisteredOnFirstUse) {
  auto a = ErrorMessageSnackBarController::to();
  EXPECT_EQ(a, ErrorMessageSnackBarController::to());
  EXPECT_EQ(a, ControllerRegistry::instance().find<ErrorMessageSnackBarController>());
}

TEST_F(SnackBarControllerTest, ShownOncePerResponseId) {
  const ErrorBarInput first{"id-1", std::nullopt, "[ERROR]: Zeitüberschreitung", "raw reply"};
  EXPECT_TRUE(build(first));
  EXPECT_FALSE(build(first));  // the page rebuilt with the same reply
  EXPECT_FALSE(build(first));
  // The same failed reply handed to another page through an ErrorMessage: not again.
  EXPECT_FALSE(build(ErrorBarInput{std::nullopt, "id-1", "Zeitüberschreitung", ""}));
  // A new failure of the same request carries a new id: shown again.
  EXPECT_TRUE(build(ErrorBarInput{"id-2", std::nullopt, "[ERROR]: wieder", ""}));
  auto c = ErrorMessageSnackBarController::to();
  EXPECT_EQ(c->lastResponseId, "id-2");
  EXPECT_TRUE(c->shown);
}

TEST_F(SnackBarControllerTest, ResponseIdTakesPrecedenceAndEmptyMessageShowsNothing) {
  auto c = ErrorMessageSnackBarController::to();
  c->initController(std::string("r"), std::string("e"));
  EXPECT_EQ(c->lastResponseId, "r");
  c->initController(std::string("r"), std::string("e"));  // response id unchanged: the error's id
  EXPECT_EQ(c->lastResponseId, "e");
  // A reply without an error: nothing shown, and the id stays pending.
  EXPECT_FALSE(build(ErrorBarInput{"ok-reply", std::nullopt, "", ""}));
  EXPECT_FALSE(c->shown);
  EXPECT_FALSE(c->visibleBar().has_value());
  EXPECT_FALSE(build(ErrorBarInput{}));
}

TEST_F(SnackBarControllerTest, BarCarriesCopyTextAndCloseCallback) {
  auto c = ErrorMessageSnackBarController::to();
  int closed = 0;
  c->initController(std::string("x"), std::nullopt);
  ASSERT_TRUE(c->present(ErrorBarInput{"x", std::nullopt, "kurz", "Body: lang"}, [&] { ++closed; }));
  ASSERT_TRUE(c->visibleBar());
  EXPECT_EQ(c->visibleBar()->message, "kurz");
  EXPECT_EQ(c->visibleBar()->messageLong, "Body: lang");
  c->_onClose();
  EXPECT_FALSE(c->visibleBar());
  EXPECT_EQ(closed, 1);
  // Closing does not reset the once-per-id state.
  EXPECT_TRUE(c->shown);
  EXPECT_EQ(c->lastResponseId, "x");
}

TEST_F(SnackBarControllerTest, HidesAfterTenSecondsAndANewBarRestartsTheTime) {
  test::VirtualClock clock;
  auto c = ErrorMessageSnackBarController::to();
  EXPECT_EQ(ErrorMessageSnackBarController::kShowMillis, 10000u);
  ASSERT_TRUE(build(ErrorBarInput{"a", std::nullopt, "erste", ""}));
  clock.advance(6000);
  EXPECT_TRUE(c->visibleBar());
  // A second failure replaces the bar; the first bar's timer must not hide it.
  ASSERT_TRUE(build(ErrorBarInput{"b", std::nullopt, "zweite", ""}));
  clock.advance(4500);
  ASSERT_TRUE(c->visibleBar());
  EXPECT_EQ(c->visibleBar()->message, "zweite");
  clock.advance(5499);
  EXPECT_TRUE(c->visibleBar());
  clock.advance(1);  // ten seconds after the second bar
  EXPECT_FALSE(c->visibleBar());
}

// The bar's input from a response and/or its display form: what is shown, what is copied and
// which ids the shared controller sees.
TEST(ErrorBarInputFrom, ShownAndCopiedTexts) {
  ServerResponse rejected;
  rejected.statusCode = 200;
  rejected.body = "Message-Type: rejection-notice\nRejection-Code: 12\nRejection-Reason: x";
  rejected.fillBodyMap(rejected.body);
  ASSERT_FALSE(rejected.isOk());
  ServerResponse local;  // no reply text
  local.setErrorMessage("Can not create Public Keys");
  ServerResponse good;
  good.statusCode = 200;
  good.body = "Message-Type: event-list";
  good.fillBodyMap(good.body);
  const ErrorMessage rejectedMessage(rejected);
  const ErrorMessage localMessage(local);

  struct Case {
    const char* name;
    const ServerResponse* response;
    const ErrorMessage* error;
    std::string message, messageLong;
    std::optional<std::string> responseId, errorId;
  };
  const Case cases[] = {
      {"nothing", nullptr, nullptr, "", "", std::nullopt, std::nullopt},
      {"rejection as ErrorMessage", nullptr, &rejectedMessage, "x (Code: 12)", *rejected.body, std::nullopt,
       rejected.responseId},
      {"rejection as response", &rejected, nullptr, "[ERROR]: Server response: x (12)", *rejected.body,
       rejected.responseId, std::nullopt},
      {"local failure as ErrorMessage", nullptr, &localMessage, "[ERROR]: Can not create Public Keys",
       "[ERROR]: Can not create Public Keys", std::nullopt, local.responseId},
      {"local failure as response", &local, nullptr, "[ERROR]: Can not create Public Keys",
       "[ERROR]: Can not create Public Keys", local.responseId, std::nullopt},
      {"good reply", &good, nullptr, "", *good.body, good.responseId, std::nullopt},
      {"both: the display form is shown", &local, &rejectedMessage, "x (Code: 12)", *rejected.body,
       local.responseId, rejected.responseId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorBarInput in = ErrorBarInput::from(c.response, c.error);
    EXPECT_EQ(in.message, c.message);
    EXPECT_EQ(in.messageLong, c.messageLong);
    EXPECT_EQ(in.serverResponseId, c.responseId);
    EXPECT_EQ(in.errorMessageResponseId, c.errorId);
  }
}

TEST_F(SnackBarControllerTest, AnErrorMessageIsShownOnceUntilItsResponseFailsAgain) {
  ServerResponse r;
  r.statusCode = 200;
  r.body = "Message-Type: failure-notice\nFailure-Description: voll";
  r.fillBodyMap(r.body);
  ASSERT_FALSE(r.isOk());
  // A page makes the display form from its failed response and rebuilds from it.
  auto barOf = [&r] {
    const ErrorMessage shown(r);
    return ErrorBarInput::from(nullptr, &shown);
  };
  EXPECT_TRUE(build(barOf()));
  EXPECT_EQ(ErrorMessageSnackBarController::to()->visibleBar()->message,
            "[ERROR]: ServerResponse: Failure-Description: voll");
  EXPECT_FALSE(build(barOf()));
  ASSERT_FALSE(r.isOk());  // judged again: a new id
  EXPECT_TRUE(build(barOf()));
}

}  // namespace
}  // namespace zelvor
