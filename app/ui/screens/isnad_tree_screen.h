#pragma once
// The drawn isnad tree of one hadith (opened by the tree button of a card or a hadith page).
#include <memory>

#include "data/models.h"
#include "ui/app_context.h"

namespace nurvel::ui {

class Page;

std::unique_ptr<Page> makeIsnadTreeScreen(UiContext& ctx, const HadithRecord& record);

}  // namespace nurvel::ui
