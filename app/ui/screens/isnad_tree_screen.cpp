/*
 * Builds the page that draws one hadith's stored isnad tree, or a centred notice when no tree can
 * be read, and offers saving and printing of the drawing. The constructor runs build once. build
 * finds the tree's hadith id through treeHadithIdFor, reads the tree, and sets the title and
 * caption from the linked sahih hadith when it was found. It then packs either the notice alone,
 * or the info strip, an IsnadTreeView and the two actions. tree_ and caption_, kept by build, are
 * what saveTo, chooseAndSave and print draw, and each of them returns early while tree_ is empty.
 */
#include "ui/screens/isnad_tree_screen.h"

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/image.h>
#include <gtkmm/printoperation.h>
#include <gtkmm/window.h>

#include "data/citation.h"
#include "data/nurvel_db.h"
#include "ui/screens/narrator_detail_screen.h"

namespace nurvel::ui {
namespace {

// Shown as a snack only when getIsnadTree threw IsnadTreeFormatError, on top of the same notice a
// missing tree gets.
constexpr const char* kUnreadableTreeText = "تعذرت قراءة شجرة الإسناد المخزنة لهذا الحديث.";

}  // namespace

std::unique_ptr<Page> makeIsnadTreeScreen(UiContext& ctx, const HadithRecord& record) {
  return std::make_unique<IsnadTreeScreen>(ctx, record);
}

std::string isnadTreePageTitle(const HadithRecord& given, const std::optional<HadithRecord>& linked) {
  const HadithRecord& shown = linked ? *linked : given;
  return "شجرة السند — " + shown.collectionTitleAr + " #" + shown.hadithNumber;
}

// The totals come from the tree's stored chainCount and nodeCount, not from counting the nodes.
std::string isnadTreeInfoText(const IsnadTree& tree) {
  return "اضغط على أي راوٍ لعرض ترجمته وأحاديثه • عدد الطرق: " + std::to_string(tree.chainCount) +
         " • عدد الرواة والعقد: " + std::to_string(tree.nodeCount);
}

// build passes the linked hadith here when it was found, so the reference line names the same
// hadith as the title above it.
std::string isnadTreeCaption(const HadithRecord& shown, const std::string& title) {
  return title + "\n" + citationReference(shown);
}

// The empty title given to Page is replaced inside build, which also settles tree_, caption_ and
// every widget before the page is shown.
IsnadTreeScreen::IsnadTreeScreen(UiContext& ctx, HadithRecord record)
    : Page(ctx, ""), record_(std::move(record)), content_(Gtk::ORIENTATION_VERTICAL, 0) {
  build();
}

void IsnadTreeScreen::build() {
  NurvelDatabase& db = ctx().db;
  // When treeHadithIdFor gives no id, getIsnadTree is never called and tree stays empty, so the
  // notice appears without the snack.
  const std::optional<std::int64_t> treeId = treeHadithIdFor(record_);
  std::optional<IsnadTree> tree;
  bool unreadable = false;
  try {
    if (treeId) tree = db.getIsnadTree(*treeId);
  } catch (const IsnadTreeFormatError&) {
    // A damaged stored tree shows like a missing one, with a word about why.
    unreadable = true;
  }
  // A linked hadith that has gone missing leaves the title to the given hadith.
  std::optional<HadithRecord> linked;
  if (record_.linkedSahihHadithId) linked = db.getHadithById(*record_.linkedSahihHadithId);
  const std::string title = isnadTreePageTitle(record_, linked);
  setTitle(title);
  caption_ = isnadTreeCaption(linked ? *linked : record_, title);

  // On this path only the notice goes into body(): content_, the strip and the actions are never
  // packed, and view_ stays null, so hasTree is false and saveButton and printButton return null.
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

  // The view is managed and owned by content_ once packed, so view_ is a non-owning pointer; a tap
  // on a node comes back through openNarrator.
  view_ = Gtk::make_managed<IsnadTreeView>(ctx().settings, [this](std::int64_t id) { openNarrator(id); });
  // db refers to ctx().db, so the lookup asks the context's database each time the view needs a
  // name; a missing narrator row gives no name.
  view_->setNameLookup([&db](std::int64_t nid) -> std::optional<std::string> {
    if (auto n = db.getNarratorById(nid)) return n->nameAr;
    return std::nullopt;
  });
  view_->setTree(*tree);
  // tree_ is set only on this path, which is why the save and print methods do nothing on a page
  // without a tree.
  tree_ = tree;
  setupAction(saveButton_, "document-save-symbolic", kSaveTreeLabel);
  setupAction(printButton_, "printer-symbolic", kPrintTreeLabel);
  saveButton_.signal_clicked().connect([this] { chooseAndSave(); });
  printButton_.signal_clicked().connect([this] { print(); });
  content_.pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  body().pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  content_.show_all();
}

// The button carries only an icon, so the tooltip text is also given as its accessible name.
void IsnadTreeScreen::setupAction(Gtk::Button& button, const char* icon, const char* tooltip) {
  auto* image = Gtk::make_managed<Gtk::Image>();
  image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  image->set_pixel_size(20);
  button.add(*image);
  button.set_relief(Gtk::RELIEF_NONE);
  button.set_valign(Gtk::ALIGN_CENTER);
  button.set_tooltip_text(tooltip);
  button.get_accessible()->set_name(tooltip);
  button.get_style_context()->add_class("icon-button");
  addAction(button);
  button.show_all();
}

void IsnadTreeScreen::saveTo(const std::filesystem::path& path, TreeImageFormat format) {
  if (!tree_) return;
  saveIsnadTreeImage(*tree_, caption_, path, format);
}

void IsnadTreeScreen::chooseAndSave() {
  if (!tree_) return;
  // get_toplevel is not a Gtk::Window while the page is outside a window; the dialog is then
  // simply not made transient.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  Gtk::FileChooserDialog dialog(kSaveTreeLabel, Gtk::FILE_CHOOSER_ACTION_SAVE);
  if (window) dialog.set_transient_for(*window);
  dialog.add_button("إلغاء", Gtk::RESPONSE_CANCEL);
  dialog.add_button("حفظ", Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  dialog.set_do_overwrite_confirmation(true);
  // Each kind becomes a filter on "*" plus its extension, and filters remembers which format each
  // filter stands for, so the filter chosen in the dialog can be mapped back to a format after
  // run.
  const std::pair<const char*, TreeImageFormat> kinds[] = {
      {"صورة PNG", TreeImageFormat::png}, {"رسم SVG", TreeImageFormat::svg}, {"مستند PDF", TreeImageFormat::pdf}};
  std::vector<std::pair<Glib::RefPtr<Gtk::FileFilter>, TreeImageFormat>> filters;
  for (const auto& [name, format] : kinds) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(name);
    filter->add_pattern(std::string("*") + treeImageExtension(format));
    dialog.add_filter(filter);
    filters.emplace_back(filter, format);
  }
  // The suggested name always ends in .png, whichever filter is active, and is numbered by the
  // tree's hadithId.
  dialog.set_current_name("isnad-" + std::to_string(tree_ ? tree_->hadithId : record_.id) + ".png");
  if (dialog.run() != Gtk::RESPONSE_ACCEPT) return;
  std::filesystem::path path = dialog.get_filename();
  dialog.hide();
  // The name's extension decides; a name without a known one takes the chosen filter's.
  auto format = treeImageFormatFor(path);
  if (!format) {
    format = TreeImageFormat::png;
    for (const auto& [filter, f] : filters) {
      if (dialog.get_filter() == filter) format = f;
    }
    path += treeImageExtension(*format);
  }
  // saveTo throws on failure; the exception's message is shown as a snack instead of leaving the
  // click handler.
  try {
    saveTo(path, *format);
    showSnack("تم حفظ الشجرة في " + path.string());
  } catch (const std::exception& e) {
    showSnack(e.what());
  }
}

// A single page whose draw callback scales tree_ and caption_ to the print context's width and
// height. With toPdf the EXPORT action writes that file without any dialog.
bool IsnadTreeScreen::print(const std::optional<std::filesystem::path>& toPdf) {
  if (!tree_) return false;
  auto op = Gtk::PrintOperation::create();
  op->set_n_pages(1);
  op->set_job_name(title());
  op->set_embed_page_setup(true);
  op->signal_draw_page().connect([this](const Glib::RefPtr<Gtk::PrintContext>& context, int) {
    paintIsnadTreePage(context->get_cairo_context(), *tree_, caption_, context->get_width(), context->get_height());
  });
  try {
    Gtk::PrintOperationResult result;
    if (toPdf) {
      op->set_export_filename(toPdf->string());
      result = op->run(Gtk::PRINT_OPERATION_ACTION_EXPORT);
    } else {
      auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
      result = window ? op->run(Gtk::PRINT_OPERATION_ACTION_PRINT_DIALOG, *window)
                      : op->run(Gtk::PRINT_OPERATION_ACTION_PRINT_DIALOG);
    }
    // A cancelled dialog still counts as success; only an ERROR result gives false, and a
    // Glib::Error thrown by run shows its message and gives false.
    return result != Gtk::PRINT_OPERATION_RESULT_ERROR;
  } catch (const Glib::Error& e) {
    showSnack("تعذرت الطباعة: " + e.what());
    return false;
  }
}

// A narrator id with no row leaves the tap without effect.
void IsnadTreeScreen::openNarrator(std::int64_t narratorId) {
  auto narrator = ctx().db.getNarratorById(narratorId);
  if (!narrator) return;
  ctx().nav.push(makeNarratorDetailScreen(ctx(), *narrator));
}

}  // namespace nurvel::ui
