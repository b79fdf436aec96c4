// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform services the core asks for. The GTK client fills these in at start-up;
// tests put fakes in. Each interface lives in its own header in this folder.
#include <functional>
#include <memory>

#include "async/task.h"

namespace zelvor {

class WindowService;    // window_service.h: restore/show/focus, window-should-close handler
class Navigator;        // navigator.h: push/pop/replaceAll/removeRoute of pages
class DialogService;    // dialog_service.h: alert, confirm
class ClipboardService; // clipboard_service.h
class FileChooser;      // file_chooser.h: open-file and save-file dialogs
class UrlLauncher;      // url_launcher.h: opens an address outside the application
class BrowserWindowFactory;  // browser_window.h: separate browser windows (identity checks)

struct Platform {
  static Platform& instance();

  std::shared_ptr<WindowService> window;
  std::shared_ptr<Navigator> navigator;
  std::shared_ptr<DialogService> dialogs;
  std::shared_ptr<ClipboardService> clipboard;
  std::shared_ptr<FileChooser> files;
  std::shared_ptr<UrlLauncher> urls;
  std::shared_ptr<BrowserWindowFactory> browserWindows;
  // The start-up's update check: true when a newer version is published. Empty: no check.
  std::function<Task<bool>()> updateCheck;
};

}  // namespace zelvor
