// SPDX-License-Identifier: GPL-3.0-or-later
#include "async/async.h"

#include <glib.h>

#include <atomic>

namespace zelvor::detail {
namespace {
gboolean runPosted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  delete fn;
  return G_SOURCE_REMOVE;
}

gboolean runTimer(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void deleteFunction(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void workerFunc(gpointer data, gpointer) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  delete fn;
}

GThreadPool* workerPool() {
  // Four workers: HTTP exchanges wait on the network, not on the CPU.
  static GThreadPool* pool = g_thread_pool_new(workerFunc, nullptr, 4, FALSE, nullptr);
  return pool;
}

// GLib timeouts on the default main context; the id is the source id.
class GLibTimerDriver : public TimerDriver {
 public:
  std::uint64_t schedule(unsigned ms, std::function<void()> fn) override {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, ms, runTimer, new std::function<void()>(std::move(fn)),
                              deleteFunction);
  }
  void cancel(std::uint64_t id) override {
    if (id) g_source_remove(static_cast<guint>(id));
  }
};

std::atomic<TimerDriver*>& installedDriver() {
  static std::atomic<TimerDriver*> driver{nullptr};
  return driver;
}
}  // namespace

void setTimerDriver(TimerDriver* driver) { installedDriver().store(driver); }

TimerDriver& timerDriver() {
  static GLibTimerDriver glib;
  TimerDriver* d = installedDriver().load();
  return d ? *d : glib;
}

void postToMainContext(std::function<void()> fn) {
  // An idle source always queues; g_main_context_invoke could run fn on the calling worker.
  g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new std::function<void()>(std::move(fn)), nullptr);
}

void runOnWorker(std::function<void()> fn) {
  g_thread_pool_push(workerPool(), new std::function<void()>(std::move(fn)), nullptr);
}

void resumeAfter(unsigned ms, std::coroutine_handle<> h) {
  timerDriver().schedule(ms, [h] { h.resume(); });
}

bool iterateMainContext(bool may_block) { return g_main_context_iteration(nullptr, may_block); }

}  // namespace zelvor::detail
