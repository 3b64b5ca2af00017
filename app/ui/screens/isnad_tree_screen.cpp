#include "ui/screens/isnad_tree_screen.h"

#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

std::unique_ptr<Page> makeIsnadTreeScreen(UiContext& ctx, const HadithRecord&) {
  return std::make_unique<PlaceholderPage>(ctx, "شجرة السند");
}

}  // namespace nurvel::ui
