#pragma once
// Section 4 of the home shell (the guide to printed hadith books), and the page of one book.
#include "ui/widgets/tappable_card.h"
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>

#include "data/catalog_repository.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screens/catalog_model.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/wrapped_text_view.h"

namespace nurvel::ui {

std::unique_ptr<Gtk::Widget> makeCatalogScreen(UiContext& ctx);

// The page of one catalog book, opened by a tap on its card.
std::unique_ptr<Page> makeCatalogBookDetailScreen(UiContext& ctx, const CatalogBook& book);

// The small one-line rounded label of the catalog views (category, editions, price, ...).
class CatChip : public Gtk::Box {
 public:
  explicit CatChip(const std::string& text);
  Glib::ustring text() const { return label_.get_text(); }

 private:
  Gtk::Label label_;
};

// One book in the catalog list; a click anywhere on it runs onTap.
class CatalogBookCard : public TappableCard {
 public:
  CatalogBookCard(const CatalogBook& book, std::function<void()> onTap);

  const CatalogBook& book() const { return book_; }
  Gtk::Label& titleLabel() { return title_; }
  // None when the book shows no localized line.
  Gtk::Label* localizedLabel() { return localized_.get_visible() ? &localized_ : nullptr; }
  Gtk::Label& authorLabel() { return author_; }
  WrappedTextView& summaryView() { return summary_; }
  std::vector<std::string> chipTexts() const;

 private:
  const CatalogBook& book_;
  Gtk::Box card_;
  Gtk::Box titleRow_;
  Gtk::Label title_;
  Gtk::Image chevron_;
  Gtk::Label localized_;
  Gtk::Label author_;
  WrappedTextView summary_;
  ChipWrap chips_;
};

// The catalog section: a text filter, the category chips and the list of book cards. The
// cards are built once (the catalog never changes); filtering shows and hides them.
class CatalogScreen : public Gtk::Box {
 public:
  explicit CatalogScreen(UiContext& ctx);

  static constexpr const char* kFilterHint = "ابحث في دليل كتب السنة والتراجم (العنوان، المؤلف، الناشر)...";

  Gtk::Entry& filterField() { return filter_; }
  const std::vector<Chip*>& categoryChips() const { return categoryChips_; }
  const std::optional<std::string>& selectedCategory() const { return category_; }
  // The cards shown now, in catalog order.
  std::vector<CatalogBookCard*> visibleCards() const;
  Gtk::ScrolledWindow& listView() { return scroller_; }

 private:
  void selectCategory(std::optional<std::string> code);
  void rebuild();

  UiContext& ctx_;
  CatalogFilter filterRules_;
  std::optional<std::string> category_;

  CenteredColumn headerColumn_;
  Gtk::Box header_;
  Gtk::Entry filter_;
  Gtk::ScrolledWindow chipScroller_;
  Gtk::Box chipRow_;
  std::vector<Chip*> categoryChips_;
  Gtk::ScrolledWindow scroller_;
  CenteredColumn listColumn_;
  Gtk::Box list_;
  std::vector<CatalogBookCard*> cards_;
};

// The page of one book: titles and summary, the author, and every edition with its facts and
// distributor buttons that open the distributor's address in the system browser.
class CatalogBookDetailScreen : public Page {
 public:
  static constexpr const char* kEditionsHeading = "الطبعات والناشرون والموزعون";
  static constexpr const char* kOpenFailedPrefix = "تعذر فتح الرابط: ";

  CatalogBookDetailScreen(UiContext& ctx, CatalogBook book);
  ~CatalogBookDetailScreen() override;

  // Opens `url` with the URL-opener service. An address that does not parse as a web address
  // does nothing; a failure answer shows a message while the page is still shown.
  void openUrl(const std::string& url);

  const CatalogBook& book() const { return book_; }
  // One button per distributor, in edition order.
  const std::vector<Gtk::Button*>& distributorButtons() const { return distributorButtons_; }
  // The facts of each edition card, in order.
  std::vector<std::vector<std::string>> editionChipTexts() const;
  Gtk::Label* deathLabel() { return death_; }

 private:
  CatalogBook book_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box content_;
  Gtk::Label* death_ = nullptr;
  std::vector<ChipWrap*> editionChips_;
  std::vector<Gtk::Button*> distributorButtons_;
};

}  // namespace nurvel::ui
