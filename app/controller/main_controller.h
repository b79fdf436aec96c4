#pragma once
// The one application controller: the data folder, the profile store "walletsBox", the
// settings store, the display settings, the lock file "app.lock" and the desktop
// window-should-close handler. Registered permanently; reached through MainController::to().
#include <memory>
#include <optional>
#include <string>

#include "async/task.h"
#include "controller/controller.h"
#include "objects/storage/app_box.h"
#include "utils/kvstore/kv_store.h"

namespace zelvor {

class UniLinkListener;
class WsController;
class UserBox;

class MainController : public Controller {
 public:
  static constexpr const char* kWalletsBoxName = "walletsBox";
  static constexpr const char* kLockFileName = "app.lock";

  // Creates the LifeCycleController and registers it permanently as the life-cycle observer.
  MainController();

  // The registered instance (nullptr before start-up registered one).
  static std::shared_ptr<MainController> to();

  std::optional<std::string> appDataPath;
  std::shared_ptr<UniLinkListener> uniLinkListener;
  std::shared_ptr<WsController> wsController;

  std::shared_ptr<UserBox> userBox;
  std::shared_ptr<AppBox> appBox;
  std::shared_ptr<KvStore> walletsBox;
  bool walletsBoxError = false;
  bool extendedAppMode = false;
  bool slowMachine = false;

  // Start-up: data folder, stores, settings, connection placeholder, lock file, close handler.
  // Stops after the stores when the profile store could not be opened (walletsBoxError).
  Task<void> initController();
  // Opens the profile store, then the settings store.
  Task<void> initBoxen();

  bool isDesktopOrWeb() const;
  std::string getAppRev() const;

  // The stored setting; absent when none is stored.
  std::optional<bool> getSlowMachine() const;
  Task<void> setSlowMachine(bool value);
  // Reads the stored setting (false when none) into extendedAppMode and returns it.
  bool getExtendedAppMode();
  Task<void> setExtendedAppMode(bool value);

  // Desktop: write an empty "app.lock" into appDataPath (replacing one) / delete it. Deleting
  // a lock file that is already gone is no error.
  Task<void> lockFileCreate();
  Task<void> lockFileDelete();

  Task<void> _initWsController();
  // The window-should-close handler: deletes the lock file and lets the window close.
  Task<bool> _onWindowShouldClose();

 private:
  std::optional<std::string> lockFilePath() const;
};

}  // namespace zelvor
