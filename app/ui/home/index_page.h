#pragma once
// IndexPage: the home page. For now an empty start page with the app bar; the home screen's
// cards, table and menu are built on top of it.
#include <gtkmm.h>

#include "platform/gtk/page.h"
#include "widgets/my_app_bar.h"

namespace zelvor {

class IndexPage : public Page {
 public:
  static constexpr const char* kRoute = "IndexPage";
  explicit IndexPage(const PageContext& ctx);

 private:
  MyAppBar bar_;
};

}  // namespace zelvor
