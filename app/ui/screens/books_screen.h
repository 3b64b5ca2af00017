#pragma once
// Section 1 of the home shell (the hadith collections), and the pages it opens: the table of
// books of one collection with its filter, and the reader of one book's hadiths, 60 at a time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>

#include "data/models.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screens/books_model.h"
#include "ui/screens/reading_card_list.h"
#include "ui/widgets/centered_column.h"
#include "ui/widgets/font_controls.h"

namespace nurvel::ui {

class HadithCard;

// The small rounded label of the collections list.
class InfoPill : public Gtk::Box {
 public:
  explicit InfoPill(const std::string& text);
  std::string text() const { return label_.get_text(); }

 private:
  Gtk::Label label_;
};

// The collections, one card each; a tap opens the collection's book index.
class BooksScreen : public Gtk::Box {
 public:
  explicit BooksScreen(UiContext& ctx);

  // Reads the collections again and redraws the list.
  void rebuild();
  // The cards in order; clicking one opens that collection.
  std::vector<Gtk::Button*> cards() const;

 private:
  UiContext& ctx_;
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box list_;
};

// The books of one collection with a filter field.
class BookIndexScreen : public Page {
 public:
  BookIndexScreen(UiContext& ctx, CollectionInfo collection);

  // Shows the books whose title matches the field's text.
  void applyFilter();

  Gtk::Entry& filterField() { return filter_; }
  const CollectionInfo& collection() const { return collection_; }
  // The cards of the books shown now, in order.
  std::vector<Gtk::Button*> shownCards() const;
  // The titles of the books shown now, in order.
  std::vector<std::string> shownTitles() const;

 private:
  CollectionInfo collection_;
  BookIndexFilter books_;
  std::vector<Gtk::Button*> cards_;  // one per book, in stored order
  CenteredColumn filterColumn_;
  Gtk::Entry filter_;
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box list_;
};

// The hadiths of one book as hadith cards, with a button that loads the next 60.
class BookHadithsScreen : public Page {
 public:
  BookHadithsScreen(UiContext& ctx, CollectionInfo collection, BookInfo book);

  void loadMore();
  void toggleSanad();

  const BookReaderModel& model() const { return model_; }
  // The cards built so far (they are built as they come into view, and in the background).
  std::vector<HadithCard*> cards() const;
  LazyCardList& list() { return list_; }
  // The load button (hidden once everything is loaded).
  Gtk::Button& loadMoreButton() { return loadMore_; }
  bool loadMoreShown() const { return loadMore_.get_visible(); }
  // Absent for collections without full isnad.
  Gtk::Button* sanadToggle() { return model_.sanadToggleOffered() ? &sanadToggle_ : nullptr; }
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  // The bab heading shown above item `index`, or nullptr when the item opens no new bab.
  Gtk::Label* babHeadingAt(std::size_t index) const;
  // The item at the top of the view and how far into it the view starts (0 = its top edge).
  std::size_t topItem() const { return anchorIndex_; }

 private:
  void resetCards();
  void updateControls();
  // A change of the reading size reflows every card above the view; these keep the hadith
  // that was at the top of the view there.
  void rememberTopItem();
  bool fontSizeChanged();
  void restoreTopItem();

  CollectionInfo collection_;
  BookInfo book_;
  BookReaderModel model_;
  Gtk::Button sanadToggle_;
  Gtk::Image sanadIcon_;
  FontControlButtons fontButtons_;
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box content_;
  LazyCardList list_;
  Gtk::Button loadMore_;
  std::size_t anchorIndex_ = 0;
  double anchorFraction_ = 0;
  double fontSizeSeen_ = 0;
  sigc::connection restoring_;
  sigc::connection restoreIdle_;
};

std::unique_ptr<Gtk::Widget> makeBooksScreen(UiContext& ctx);

}  // namespace nurvel::ui
