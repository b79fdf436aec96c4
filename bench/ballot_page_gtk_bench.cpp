// SPDX-License-Identifier: GPL-3.0-or-later
// Building and drawing the ballot of a voting with 200 options, against building and drawing a
// page of 200 plain labels in the same run (the baseline). Run under a display, e.g.
//   xvfb-run -a build-rel/bench/zelvor_ballot_page_gtk_bench
// The figure to read is the ratio of each ballot case to BM_PlainLabels; BM_WrappedCards (the
// same cards of wrapped labels and a radio button in plain GTK) shows how much of it is GTK's
// own layout of such cards. Page styles are not loaded, so shadows and borders cost nothing here.
#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "controller/controller_registry.h"
#include "objects/account.h"
#include "objects/api_server.h"
#include "objects/comment_rules.h"
#include "objects/voting.h"
#include "objects/voting_event.h"
#include "pages/page.h"
#include "ui/routes.h"
#include "ui/voting/voting_page.h"

namespace zelvor {
namespace {

constexpr int kOptions = 200;
constexpr int kWidth = 1000;
constexpr int kHeight = 760;

void settle() {
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Runs the main loop until everything more urgent than low-priority idle work is done (layout
// and drawing are): an idle source just above that priority runs only then.
void settleFirstFrame() {
  bool reached = false;
  Glib::signal_idle().connect(
      [&reached] {
        reached = true;
        return false;
      },
      Glib::PRIORITY_LOW - 1);
  while (!reached) Gtk::Main::iteration(false);
}

// Shows the content in an off-screen window of a desktop window's size, lays it out and draws
// the whole window once, then destroys it. firstFrame: what shows before idle work runs (a long
// ballot builds its later cards then); otherwise everything settles first.
void showAndDraw(Gtk::Widget& content, bool firstFrame = false) {
  Gtk::OffscreenWindow window;
  window.set_default_size(kWidth, kHeight);
  window.add(content);
  window.show_all();
  if (firstFrame)
    settleFirstFrame();
  else
    settle();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
  benchmark::DoNotOptimize(surface->get_data());
  window.remove();
}

std::shared_ptr<Voting> votingOf(const std::string& type, bool comments) {
  auto v = std::make_shared<Voting>();
  v->id = "bench";
  v->title = "Haushalt 2027";
  v->type = type;
  v->status = "open";
  if (comments) {
    CommentRules rules;
    rules.acceptance = 2;
    rules.maxLength = 300;
    v->commentRules = rules;
  }
  for (int i = 0; i < kOptions; ++i) {
    VotingOption o;
    o.id = std::to_string(i);
    o.name = "Antrag " + std::to_string(i + 1) + ": Zuschuss für die Jugendabteilung";
    o.clientData.shortDescription = "Kurzbeschreibung des Antrags";
    if (comments) o.comment = VotingComment{};
    if (i % 3 == 0) o.vote = i % 11;
    v->options.push_back(o);
  }
  return v;
}

void BM_PlainLabels(benchmark::State& state) {
  for (auto _ : state) {
    Gtk::ScrolledWindow scroller;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 8);
    for (int i = 0; i < kOptions; ++i) {
      auto* label = Gtk::make_managed<Gtk::Label>("Antrag " + std::to_string(i + 1) +
                                                  ": Zuschuss für die Jugendabteilung");
      label->set_xalign(0);
      column.pack_start(*label, Gtk::PACK_SHRINK);
    }
    scroller.add(column);
    showAndDraw(scroller);
  }
}
BENCHMARK(BM_PlainLabels)->Unit(benchmark::kMillisecond);

// Where a ballot's time goes: the same cards with wrapped labels and a radio button, without
// the ballot's own widgets.
void BM_WrappedCards(benchmark::State& state) {
  for (auto _ : state) {
    Gtk::ScrolledWindow scroller;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 8);
    Gtk::RadioButton::Group group;
    for (int i = 0; i < kOptions; ++i) {
      auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      for (const char* text : {"Antrag: Zuschuss für die Jugendabteilung", "Kurzbeschreibung des Antrags"}) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0);
        label->set_line_wrap(true);
        card->pack_start(*label, Gtk::PACK_SHRINK);
      }
      auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto* title = Gtk::make_managed<Gtk::Label>("Deine Auswahl (max: 1)");
      title->set_line_wrap(true);
      head->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
      head->pack_end(*Gtk::make_managed<Gtk::RadioButton>(group), Gtk::PACK_SHRINK);
      card->pack_start(*head, Gtk::PACK_SHRINK);
      column.pack_start(*card, Gtk::PACK_SHRINK);
    }
    scroller.add(column);
    showAndDraw(scroller);
  }
}
BENCHMARK(BM_WrappedCards)->Unit(benchmark::kMillisecond);

// firstFrame: until the ballot shows (its first cards built, laid out, drawn); otherwise until
// every card is built and drawn.
void BM_Ballot(benchmark::State& state, const std::string& type, bool comments, bool firstFrame) {
  auto server = std::make_shared<ApiServer>("https://vote.example.org/api/");
  auto event = std::make_shared<VotingEvent>("bench");
  auto account = std::make_shared<Account>(Mode::event);
  int routeId = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    auto voting = votingOf(type, comments);
    state.ResumeTiming();
    {
      PageContext ctx{++routeId, "voting"};
      VotingPage page(ctx, VotingArgs{account, server, voting, event});
      showAndDraw(page, firstFrame);
    }
    ControllerRegistry::instance().releaseRoute(routeId);
  }
}
BENCHMARK_CAPTURE(BM_Ballot, consensus_10_shown, std::string("consensus-10"), false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ballot, consensus_5_shown, std::string("consensus-5"), false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ballot, single_choice_shown, std::string("single-choice"), false, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ballot, consensus_5_with_comments_shown, std::string("consensus-5"), true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ballot, consensus_10_complete, std::string("consensus-10"), false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ballot, single_choice_complete, std::string("single-choice"), false, false)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvor

int main(int argc, char** argv) {
  Gtk::Main kit(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
