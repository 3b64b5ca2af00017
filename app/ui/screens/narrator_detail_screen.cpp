#include "ui/screens/narrator_detail_screen.h"

#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

std::unique_ptr<Page> makeNarratorDetailScreen(UiContext& ctx, const NarratorRecord&) {
  return std::make_unique<PlaceholderPage>(ctx, "الراوي");
}

}  // namespace nurvel::ui
