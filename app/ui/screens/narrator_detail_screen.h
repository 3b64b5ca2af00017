#pragma once
// The page of one narrator.
#include <memory>

#include "data/models.h"
#include "ui/app_context.h"

namespace nurvel::ui {

class Page;

std::unique_ptr<Page> makeNarratorDetailScreen(UiContext& ctx, const NarratorRecord& narrator);

}  // namespace nurvel::ui
