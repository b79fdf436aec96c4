#include "async/async.h"

#include <glib.h>

namespace zelvor::detail {
namespace {
gboolean runPosted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  delete fn;
  return G_SOURCE_REMOVE;
}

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
}  // namespace

void postToMainContext(std::function<void()> fn) {
  // An idle source always queues; g_main_context_invoke could run fn on the calling worker.
  g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new std::function<void()>(std::move(fn)), nullptr);
}

void runOnWorker(std::function<void()> fn) {
  g_thread_pool_push(workerPool(), new std::function<void()>(std::move(fn)), nullptr);
}

void resumeAfter(unsigned ms, std::coroutine_handle<> h) {
  g_timeout_add_full(G_PRIORITY_DEFAULT, ms, runPosted, new std::function<void()>([h] { h.resume(); }),
                     nullptr);
}

bool iterateMainContext(bool may_block) { return g_main_context_iteration(nullptr, may_block); }

}  // namespace zelvor::detail
