#include "ui/screens/isnad_tree_screen.h"

#include "data/nurvel_db.h"
#include "ui/screens/narrator_detail_screen.h"

namespace nurvel::ui {
namespace {

constexpr const char* kUnreadableTreeText = "تعذرت قراءة شجرة الإسناد المخزنة لهذا الحديث.";

}  // namespace

std::unique_ptr<Page> makeIsnadTreeScreen(UiContext& ctx, const HadithRecord& record) {
  return std::make_unique<IsnadTreeScreen>(ctx, record);
}

std::int64_t isnadTreeHadithId(const HadithRecord& record) {
  return record.linkedSahihHadithId.value_or(record.id);
}

std::string isnadTreePageTitle(const HadithRecord& given, const std::optional<HadithRecord>& linked) {
  const HadithRecord& shown = linked ? *linked : given;
  return "شجرة السند — " + shown.collectionTitleAr + " #" + shown.hadithNumber;
}

std::string isnadTreeInfoText(const IsnadTree& tree) {
  return "اضغط على أي راوٍ لعرض ترجمته وأحاديثه • عدد الطرق: " + std::to_string(tree.chainCount) +
         " • عدد الرواة والعقد: " + std::to_string(tree.nodeCount);
}

IsnadTreeScreen::IsnadTreeScreen(UiContext& ctx, HadithRecord record)
    : Page(ctx, ""), record_(std::move(record)), content_(Gtk::ORIENTATION_VERTICAL, 0) {
  installIsnadStyles();
  build();
}

void IsnadTreeScreen::build() {
  NurvelDatabase& db = ctx().db;
  const std::int64_t treeId = isnadTreeHadithId(record_);
  std::optional<IsnadTree> tree;
  bool unreadable = false;
  try {
    tree = db.getIsnadTree(treeId);
  } catch (const IsnadTreeFormatError&) {
    // A damaged stored tree shows like a missing one, with a word about why.
    unreadable = true;
  }
  // A linked hadith that has gone missing leaves the title to the given hadith.
  std::optional<HadithRecord> linked;
  if (record_.linkedSahihHadithId) linked = db.getHadithById(*record_.linkedSahihHadithId);
  setTitle(isnadTreePageTitle(record_, linked));

  if (!tree) {
    noTree_.set_text(kNoIsnadTreeText);
    noTree_.get_style_context()->add_class("isnad-no-tree");
    noTree_.set_line_wrap(true);
    noTree_.set_justify(Gtk::JUSTIFY_CENTER);
    noTree_.set_halign(Gtk::ALIGN_CENTER);
    noTree_.set_valign(Gtk::ALIGN_CENTER);
    noTree_.set_margin_start(24);
    noTree_.set_margin_end(24);
    noTree_.set_margin_top(24);
    noTree_.set_margin_bottom(24);
    noTree_.set_vexpand(true);
    body().pack_start(noTree_, Gtk::PACK_EXPAND_WIDGET);
    noTree_.show();
    if (unreadable) showSnack(kUnreadableTreeText);
    return;
  }

  strip_.get_style_context()->add_class("isnad-info-strip");
  info_.set_text(isnadTreeInfoText(*tree));
  info_.set_xalign(0);
  info_.set_line_wrap(true);
  strip_.pack_start(info_, Gtk::PACK_EXPAND_WIDGET);
  content_.pack_start(strip_, Gtk::PACK_SHRINK);

  view_ = Gtk::make_managed<IsnadTreeView>(ctx().settings, [this](std::int64_t id) { openNarrator(id); });
  view_->setTree(*tree);
  content_.pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  body().pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  content_.show_all();
}

void IsnadTreeScreen::openNarrator(std::int64_t narratorId) {
  auto narrator = ctx().db.getNarratorById(narratorId);
  if (!narrator) return;
  ctx().nav.push(makeNarratorDetailScreen(ctx(), *narrator));
}

}  // namespace nurvel::ui
