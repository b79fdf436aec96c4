// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fakes of the platform services for controller tests (core only). FakePlatform installs one of
// each into Platform::instance() and takes them out again when it dies.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "async/completer.h"
#include "controller/controller_registry.h"
#include "platform/browser_window.h"
#include "platform/clipboard_service.h"
#include "platform/dialog_service.h"
#include "platform/file_chooser.h"
#include "platform/navigator.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "platform/window_service.h"

namespace zelvor::fakes {

// A navigation stack without pages. Like the real one it releases the controllers registered
// with a route when that route leaves the stack, and closes a page with a typed result only
// when the result belongs to the route on top.
class FakeNavigator : public Navigator {
 public:
  struct Entry {
    int id;
    RouteEntry route;
    Completer<RouteResult> result;
  };

  void popToRoute(int routeId) override {
    if (findIndex(routeId) < 0) return;
    while (!stack.empty() && stack.back().id != routeId) close(stack.size() - 1, {});
  }
  void removeRoute(int routeId) override {
    if (const int i = findIndex(routeId); i >= 0) close(static_cast<size_t>(i), {});
  }
  int findRoute(const std::string& name) const override {
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (it->route.name == name) return it->id;
    return 0;
  }
  int currentRouteId() const override { return stack.empty() ? 0 : stack.back().id; }
  int depth() const override { return static_cast<int>(stack.size()); }
  bool hasRoute(const std::string& name) const override { return !missingRoutes.count(name); }

  // Name of the top route ("" when empty).
  std::string top() const { return stack.empty() ? "" : stack.back().route.name; }
  // The argument of the top route when it is route R.
  template <RouteType R>
  const typename R::Arg* topArg() const {
    if (stack.empty() || stack.back().route.name != R::name) return nullptr;
    return stack.back().route.template argAs<typename R::Arg>();
  }

  std::vector<Entry> stack;
  std::vector<std::string> pushed;      // every pushed route name, in order
  std::set<std::string> missingRoutes;  // names without a page (every other name has one)

 protected:
  Task<RouteResult> pushEntry(RouteEntry route) override {
    if (!hasRoute(route.name)) {
      // Like the GTK navigator: no page, an empty result at once.
      Completer<RouteResult> none;
      none.complete({});
      return none.wait();
    }
    pushed.push_back(route.name);
    stack.push_back(Entry{nextId_++, std::move(route), {}});
    return stack.back().result.wait();
  }
  void popEntry(RouteResult result) override {
    if (stack.size() <= 1) return;
    if (!result.empty() && result.routeName != stack.back().route.name) result = {};
    close(stack.size() - 1, std::move(result));
  }
  void replaceAllEntry(RouteEntry route) override {
    while (!stack.empty()) close(stack.size() - 1, {});
    stack.push_back(Entry{nextId_++, std::move(route), {}});
  }

 private:
  int findIndex(int routeId) const {
    for (size_t i = 0; i < stack.size(); ++i)
      if (stack[i].id == routeId) return static_cast<int>(i);
    return -1;
  }
  void close(size_t index, RouteResult result) {
    Entry e = std::move(stack[index]);
    stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(index));
    ControllerRegistry::instance().releaseRoute(e.id);
    e.result.complete(std::move(result));
  }
  int nextId_ = 1;
};

// Answers dialogs from a queue (confirm answers true when the queue is empty unless
// defaultAnswer says otherwise) and records what was asked.
class FakeDialogService : public DialogService {
 public:
  struct Call {
    std::string kind;  // "alert" or "confirm"
    std::string title, message, okText, cancelText;
    bool destructive = false;
  };

  Task<void> alert(std::string title, std::string message, std::string okText = "OK") override {
    calls.push_back({"alert", std::move(title), std::move(message), std::move(okText), "", false});
    co_return;
  }
  Task<bool> confirm(std::string title, std::string message, std::string okText = "OK",
                     std::string cancelText = "Abbrechen", bool destructive = false) override {
    calls.push_back({"confirm", std::move(title), std::move(message), std::move(okText),
                     std::move(cancelText), destructive});
    bool answer = defaultAnswer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }

  std::vector<Call> calls;
  std::deque<bool> answers;
  bool defaultAnswer = true;
};

class FakeClipboardService : public ClipboardService {
 public:
  void setText(const std::string& t) override { text = t; }
  Task<std::optional<std::string>> getText() override { co_return text; }
  std::optional<std::string> text;
};

class FakeFileChooser : public FileChooser {
 public:
  Task<std::optional<std::string>> openTextFile() override {
    ++openCalls;
    co_return openResult;
  }
  Task<std::optional<std::string>> saveFile(std::string folder, std::string suggestedName) override {
    saveFolder = std::move(folder);
    saveSuggestedName = std::move(suggestedName);
    co_return saveResult;
  }
  std::string documentsFolder() const override { return documents; }

  std::optional<std::string> openResult;  // bytes the "chosen" file holds
  std::optional<std::string> saveResult;  // path the "participant" chooses
  std::string documents = "/tmp";
  int openCalls = 0;
  std::string saveFolder, saveSuggestedName;
};

class FakeUrlLauncher : public UrlLauncher {
 public:
  Task<LaunchResult> launchURL(std::string url) override {
    launched.push_back(url);
    if (fail) co_return LaunchResult{false, couldNotLaunch(url)};
    co_return LaunchResult{true, ""};
  }
  std::vector<std::string> launched;
  bool fail = false;
};

// Counts what was asked of the window; keeps the close handler.
class FakeWindowService : public WindowService {
 public:
  void setCloseHandler(std::function<Task<bool>()> h) override { closeHandler = std::move(h); }
  void restore() override { ++restores; }
  void show() override { ++shows; }
  void focus() override { ++focuses; }
  std::function<Task<bool>()> closeHandler;
  int restores = 0, shows = 0, focuses = 0;
};

// A browser window that only records what it was asked; a test plays the participant with
// userCloses() and the pages with report().
class FakeBrowserWindow : public BrowserWindow {
 public:
  void show(const std::string& url) override {
    open = true;
    shown.push_back(url);
  }
  void close() override {
    if (open) ++closes;
    open = false;
  }
  bool isOpen() const override { return open; }
  void clearData() override { ++clears; }
  void setClosedHandler(std::function<void()> handler) override { closedHandler = std::move(handler); }
  void setLoadHandler(std::function<void(const LoadReport&)> handler) override { loadHandler = std::move(handler); }

  // The participant closes the window.
  void userCloses() {
    if (!open) return;
    open = false;
    // A copy: the handler may replace the window's handlers, or drop the window, while it runs.
    if (auto handler = closedHandler) handler();
  }
  void report(const LoadReport& r) {
    if (loadHandler) loadHandler(r);
  }

  bool open = false;
  std::vector<std::string> shown;  // every address shown, in order
  int closes = 0, clears = 0;
  std::function<void()> closedHandler;
  std::function<void(const LoadReport&)> loadHandler;
};

class FakeBrowserWindowFactory : public BrowserWindowFactory {
 public:
  std::shared_ptr<BrowserWindow> create(const std::string& host, std::string* error) override {
    mediaHosts.push_back(host);
    if (unavailable) {
      if (error) *error = unavailableText;
      return nullptr;
    }
    windows.push_back(std::make_shared<FakeBrowserWindow>());
    return windows.back();
  }
  // The last window made (nullptr before the first).
  std::shared_ptr<FakeBrowserWindow> last() const { return windows.empty() ? nullptr : windows.back(); }

  bool unavailable = false;
  std::string unavailableText = "Das Browserfenster kann nicht geöffnet werden.";
  std::vector<std::string> mediaHosts;
  std::vector<std::shared_ptr<FakeBrowserWindow>> windows;
};

struct FakePlatform {
  FakePlatform()
      : navigator(std::make_shared<FakeNavigator>()),
        dialogs(std::make_shared<FakeDialogService>()),
        clipboard(std::make_shared<FakeClipboardService>()),
        files(std::make_shared<FakeFileChooser>()),
        urls(std::make_shared<FakeUrlLauncher>()),
        browserWindows(std::make_shared<FakeBrowserWindowFactory>()) {
    auto& p = Platform::instance();
    p.navigator = navigator;
    p.dialogs = dialogs;
    p.clipboard = clipboard;
    p.files = files;
    p.urls = urls;
    p.browserWindows = browserWindows;
  }
  ~FakePlatform() {
    auto& p = Platform::instance();
    p.navigator.reset();
    p.dialogs.reset();
    p.clipboard.reset();
    p.files.reset();
    p.urls.reset();
    p.browserWindows.reset();
  }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  std::shared_ptr<FakeNavigator> navigator;
  std::shared_ptr<FakeDialogService> dialogs;
  std::shared_ptr<FakeClipboardService> clipboard;
  std::shared_ptr<FakeFileChooser> files;
  std::shared_ptr<FakeUrlLauncher> urls;
  std::shared_ptr<FakeBrowserWindowFactory> browserWindows;
};

}  // namespace zelvor::fakes
