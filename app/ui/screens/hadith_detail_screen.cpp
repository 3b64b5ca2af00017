#include "ui/screens/hadith_detail_screen.h"

#include "ui/widgets/placeholder.h"

namespace nurvel::ui {

std::unique_ptr<Page> makeHadithDetailScreen(UiContext& ctx, const HadithRecord&) {
  return std::make_unique<PlaceholderPage>(ctx, "الحديث");
}

}  // namespace nurvel::ui
