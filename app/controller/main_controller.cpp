#include "controller/main_controller.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "controller/controller_registry.h"
#include "controller/life_cycle_controller.h"
#include "controller/ws_client/ws_controller.h"
#include "objects/storage/path_provider.h"
#include "platform/platform.h"
#include "platform/window_service.h"
#include "utils/log.h"

namespace fs = std::filesystem;

namespace zelvor {

MainController::MainController() : Controller("MainController") {
  ControllerRegistry::instance().put(std::make_shared<LifeCycleController>());
}

std::shared_ptr<MainController> MainController::to() {
  return ControllerRegistry::instance().find<MainController>();
}

Task<void> MainController::initController() {
  PathProvider pathProvider;
  appDataPath = pathProvider.getAppDataPath();
  Log::d(tag, "initController() -> appDataPath: " + appDataPath.value_or("null"));

  co_await initBoxen();
  if (walletsBoxError) co_return;

  slowMachine = getSlowMachine().value_or(false);
  extendedAppMode = getExtendedAppMode();

  co_await _initWsController();
  co_await lockFileCreate();

  if (isDesktopOrWeb()) {
    auto window = Platform::instance().window;
    if (!window) {
      Log::w(tag, "initController(): no window service, no close handler installed");
    } else {
      std::weak_ptr<Controller> weak = weak_from_this();
      window->setCloseHandler([weak]() -> Task<bool> {
        if (auto self = std::static_pointer_cast<MainController>(weak.lock()))
          return self->_onWindowShouldClose();
        return [](void) -> Task<bool> { co_return true; }();
      });
    }
  }
}

Task<void> MainController::initBoxen() {
  if (!walletsBox) {
    std::optional<fs::path> folder;
    if (appDataPath) folder = fs::path(*appDataPath);
    walletsBox = KvStore::open(kWalletsBoxName, folder);
    if (!walletsBox) {
      walletsBoxError = true;
      const std::string where = appDataPath ? *appDataPath : KvStore::defaultFolder().value_or("").string();
      Log::w(tag, std::string("Cannot open ") + kWalletsBoxName + " in " + where);
      co_return;
    }
    Log::d(tag, std::string("initBoxen(); walletsBox.isOpen: ") + (walletsBox->isOpen() ? "true" : "false") +
                    "; walletsBox.path: " + walletsBox->path().string());
  }
  if (!appBox) {
    appBox = std::make_shared<AppBox>();
    appBox->initBox(appDataPath);
  }
}

bool MainController::isDesktopOrWeb() const {
#if defined(__linux__) || defined(_WIN32) || defined(__APPLE__)
  return true;
#else
  return false;
#endif
}

std::string MainController::getAppRev() const {
  return ZELVOR_VERSION;
}

std::optional<bool> MainController::getSlowMachine() const {
  if (!appBox) return std::nullopt;
  auto v = appBox->getValue(AppBoxEnum::slowMachine);
  if (!v || !v->isBool()) return std::nullopt;
  return v->asBool();
}

Task<void> MainController::setSlowMachine(bool value) {
  slowMachine = value;
  if (appBox) appBox->setValue(AppBoxEnum::slowMachine, Value(value));
  co_return;
}

bool MainController::getExtendedAppMode() {
  bool value = false;
  if (appBox) {
    auto v = appBox->getValue(AppBoxEnum::extendedAppMode, Value(false));
    value = v && v->isBool() && v->asBool();
  }
  extendedAppMode = value;
  return value;
}

Task<void> MainController::setExtendedAppMode(bool value) {
  extendedAppMode = value;
  if (appBox) appBox->setValue(AppBoxEnum::extendedAppMode, Value(value));
  co_return;
}

std::optional<std::string> MainController::lockFilePath() const {
  if (!isDesktopOrWeb() || !appDataPath) return std::nullopt;
  return (fs::path(*appDataPath) / kLockFileName).string();
}

Task<void> MainController::lockFileCreate() {
  const auto path = lockFilePath();
  if (!path) {
    Log::d(tag, "lockFileCreate(): no data folder, no lock file");
    co_return;
  }
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::w(tag, "lockFileCreate(): cannot create " + *path + ": " + std::strerror(errno));
    co_return;
  }
  ::close(fd);
  Log::d(tag, "lockFileCreate(): " + *path);
}

Task<void> MainController::lockFileDelete() {
  const auto path = lockFilePath();
  if (!path) co_return;
  if (::unlink(path->c_str()) == 0) {
    Log::d(tag, "lockFileDelete(): " + *path);
  } else if (errno == ENOENT) {
    Log::d(tag, "lockFileDelete(): " + *path + " is already gone");
  } else {
    Log::w(tag, "lockFileDelete(): cannot delete " + *path + ": " + std::strerror(errno));
  }
  co_return;
}

Task<void> MainController::_initWsController() {
  wsController = ControllerRegistry::instance().put(std::make_shared<WsController>());
  co_return;
}

Task<bool> MainController::_onWindowShouldClose() {
  co_await lockFileDelete();
  co_return true;
}

}  // namespace zelvor
