#pragma once
// The page of one hadith (opened by a tap on any hadith card).
#include <memory>

#include "data/models.h"
#include "ui/app_context.h"

namespace nurvel::ui {

class Page;

std::unique_ptr<Page> makeHadithDetailScreen(UiContext& ctx, const HadithRecord& record);

}  // namespace nurvel::ui
