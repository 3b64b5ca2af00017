#pragma once
// The drawn isnad tree of one hadith (opened by the tree button of a card or a hadith page).
// Which tree stands for a hadith is treeHadithIdFor's rule (a Riyad hadith shows the tree of
// the sahih hadith it points to).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <filesystem>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "data/models.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/widgets/isnad_tree_export.h"
#include "ui/widgets/isnad_tree_view.h"

namespace nurvel::ui {

std::unique_ptr<Page> makeIsnadTreeScreen(UiContext& ctx, const HadithRecord& record);

// The rules of the page, as plain functions.
// "شجرة السند — <collection> #<number>", naming the linked hadith when it was found.
std::string isnadTreePageTitle(const HadithRecord& given, const std::optional<HadithRecord>& linked);
// The line above the drawing, with the tree's stored totals.
std::string isnadTreeInfoText(const IsnadTree& tree);

inline constexpr const char* kNoIsnadTreeText = "لا تتوفر شجرة إسناد مهيكلة لهذا الحديث.";
inline constexpr const char* kSaveTreeLabel = "حفظ الشجرة";
inline constexpr const char* kPrintTreeLabel = "طباعة الشجرة";

// The caption under a saved or printed tree: the page title, then the hadith's reference.
std::string isnadTreeCaption(const HadithRecord& shown, const std::string& title);

class IsnadTreeScreen : public Page {
 public:
  IsnadTreeScreen(UiContext& ctx, HadithRecord record);

  bool hasTree() const { return static_cast<bool>(view_); }
  IsnadTreeView* treeView() { return view_; }  // null when there is no tree
  Gtk::Label& infoLabel() { return info_; }
  Gtk::Label& noTreeLabel() { return noTree_; }

  // What a tap on a narrator node does: opens that narrator's page when the row exists.
  void openNarrator(std::int64_t narratorId);

  // "حفظ الشجرة": asks where (PNG, SVG or PDF) and writes the picture; the result shows as a
  // snack-bar message. saveTo writes without asking; it throws on failure.
  void chooseAndSave();
  void saveTo(const std::filesystem::path& path, TreeImageFormat format);
  // "طباعة الشجرة": GTK's print dialog; with a file name, prints to that PDF file without a
  // dialog. Returns false when printing failed (the message is shown).
  bool print(const std::optional<std::filesystem::path>& toPdf = std::nullopt);
  const std::string& caption() const { return caption_; }
  Gtk::Button* saveButton() { return view_ ? &saveButton_ : nullptr; }
  Gtk::Button* printButton() { return view_ ? &printButton_ : nullptr; }

 private:
  void build();
  void setupAction(Gtk::Button& button, const char* icon, const char* tooltip);

  HadithRecord record_;
  Gtk::Box content_;
  Gtk::Box strip_;
  Gtk::Label info_;
  Gtk::Label noTree_;
  IsnadTreeView* view_ = nullptr;
  std::optional<IsnadTree> tree_;
  std::string caption_;
  Gtk::Button saveButton_;
  Gtk::Button printButton_;
};

}  // namespace nurvel::ui
