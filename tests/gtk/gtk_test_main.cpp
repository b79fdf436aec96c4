// SPDX-License-Identifier: GPL-3.0-or-later
// Widget test entry point: HOME and ZELVOR_DATA_DIR point into a private temporary folder,
// GTK and gtkmm are initialised once.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <stdlib.h>

#include <filesystem>

#include "gtk_test_support.h"

namespace fs = std::filesystem;

namespace zelvor::gtktest {
bool saveScreenshot(Gtk::Window& window, const std::string& name) {
  if (!waitForFrame(window, "the frame of screenshot " + name)) return false;
  auto gdkWindow = window.get_window();
  if (!gdkWindow) return false;
  const char* env = getenv("ZELVOR_SCREENSHOT_DIR");
  const fs::path dir = env && *env ? fs::path(env) : fs::path("screenshots");
  std::error_code ec;
  fs::create_directories(dir, ec);
  auto pixbuf = Gdk::Pixbuf::create(gdkWindow, 0, 0, window.get_width(), window.get_height());
  if (!pixbuf) return false;
  pixbuf->save((dir / (name + ".png")).string(), "png");
  return true;
}
}  // namespace zelvor::gtktest

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/zelvor-gtk-XXXXXX";
  const char* root = mkdtemp(tmpl);
  if (!root) return 2;
  const fs::path home = fs::path(root) / "home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("ZELVOR_DATA_DIR", (home / ".ZelvorClient").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  // The shipped libraries find their assets only in the bundle; tests read the source tree's.
  setenv("ZELVOR_ASSETS_DIR", ZELVOR_SOURCE_DIR "/assets", 0);
  // The window's start-up asks for the update feed: a closed local port, never a host outside.
  setenv("ZELVOR_APP_HOST", "https://127.0.0.1:9/", 0);
  setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::GTEST_FLAG(death_test_style) = "fast";
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  const int rc = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
