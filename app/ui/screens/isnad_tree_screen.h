#pragma once
// The drawn isnad tree of one hadith (opened by the tree button of a card or a hadith page).
// A hadith linked to a hadith of a sahih collection shows the tree of that linked hadith.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "data/models.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/widgets/isnad_tree_view.h"

namespace nurvel::ui {

std::unique_ptr<Page> makeIsnadTreeScreen(UiContext& ctx, const HadithRecord& record);

// The rules of the page, as plain functions.
// The hadith whose tree is shown: the linked sahih hadith when there is one.
std::int64_t isnadTreeHadithId(const HadithRecord& record);
// "شجرة السند — <collection> #<number>", naming the linked hadith when it was found.
std::string isnadTreePageTitle(const HadithRecord& given, const std::optional<HadithRecord>& linked);
// The line above the drawing, with the tree's stored totals.
std::string isnadTreeInfoText(const IsnadTree& tree);

inline constexpr const char* kNoIsnadTreeText = "لا تتوفر شجرة إسناد مهيكلة لهذا الحديث.";

class IsnadTreeScreen : public Page {
 public:
  IsnadTreeScreen(UiContext& ctx, HadithRecord record);

  bool hasTree() const { return static_cast<bool>(view_); }
  IsnadTreeView* treeView() { return view_; }  // null when there is no tree
  Gtk::Label& infoLabel() { return info_; }
  Gtk::Label& noTreeLabel() { return noTree_; }

  // What a tap on a narrator node does: opens that narrator's page when the row exists.
  void openNarrator(std::int64_t narratorId);

 private:
  void build();

  HadithRecord record_;
  Gtk::Box content_;
  Gtk::Box strip_;
  Gtk::Label info_;
  Gtk::Label noTree_;
  IsnadTreeView* view_ = nullptr;
};

}  // namespace nurvel::ui
