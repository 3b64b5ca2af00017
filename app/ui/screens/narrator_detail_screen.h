#pragma once
// The page of one narrator: the narrator card (names, grade, biography fields, hadith counts),
// the teachers and students as chips that open their own pages, and the narrator's hadiths,
// filterable by collection, as hadith cards.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "data/models.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/widgets/centered_column.h"
#include "ui/screens/reading_card_list.h"
#include "ui/widgets/chips.h"
#include "ui/widgets/wrap_row.h"

namespace nurvel {
class NurvelDatabase;
}

namespace nurvel::ui {

class HadithCard;

std::unique_ptr<Page> makeNarratorDetailScreen(UiContext& ctx, const NarratorRecord& narrator);

// What the page shows, worked out from the narrator row and the lists read for it; no toolkit.
class NarratorDetailModel {
 public:
  static constexpr std::size_t kRelationChipLimit = 20;

  struct BioField {
    std::string label;
    std::string value;
  };
  struct FilterChip {
    std::optional<std::int64_t> collection;  // none: all collections
    std::string text;
    bool selected = false;
  };

  // Reads the teachers, the students and the unfiltered hadiths.
  NarratorDetailModel(NurvelDatabase& db, NarratorRecord narrator);

  const NarratorRecord& narrator() const { return narrator_; }
  const std::vector<NarratorRelation>& teachers() const { return teachers_; }
  const std::vector<NarratorRelation>& students() const { return students_; }
  const std::vector<HadithRecord>& hadiths() const { return hadiths_; }
  std::optional<std::int64_t> collectionFilter() const { return filter_; }

  // Sets the filter and reads the hadiths again (also when it did not change).
  void setCollectionFilter(std::optional<std::int64_t> collection);

  // The present biography fields, in their fixed order.
  static std::vector<BioField> bioFields(const NarratorRecord& n);
  // Below the divider: bioAr, else gradeAr, else nothing (and no divider).
  static std::optional<std::string> bioText(const NarratorRecord& n);
  // Always four, zeros included.
  static std::vector<std::string> countChipTexts(const NarratorRecord& n);
  // The all chip always; a collection chip only when its count is above 0.
  static std::vector<FilterChip> filterChips(const NarratorRecord& n, std::optional<std::int64_t> filter);
  static std::string relationChipText(const NarratorRelation& r);
  // The first kRelationChipLimit of a relation list.
  static std::vector<NarratorRelation> shownRelations(const std::vector<NarratorRelation>& all);

 private:
  NurvelDatabase& db_;
  NarratorRecord narrator_;
  std::vector<NarratorRelation> teachers_;
  std::vector<NarratorRelation> students_;
  std::optional<std::int64_t> filter_;
  std::vector<HadithRecord> hadiths_;
};

class NarratorDetailScreen : public Page {
 public:
  NarratorDetailScreen(UiContext& ctx, NarratorRecord narrator);
  ~NarratorDetailScreen() override;

  const NarratorDetailModel& model() const { return model_; }

  // What is on the page now (for tests).
  std::vector<Chip*> teacherChips() const { return teacherChips_; }
  std::vector<Chip*> studentChips() const { return studentChips_; }
  std::vector<Chip*> filterChips() const { return filterChips_; }
  std::vector<Gtk::Label*> countChips() const { return countChips_; }
  std::vector<Gtk::Label*> bioFieldLabels() const { return bioLabels_; }
  // The hadith cards: the list is set up just after the page's first frame (or now, by these
  // calls), and its cards are built as they come into view (all of them after
  // cardList().buildAll()).
  LazyCardList& cardList() {
    ensureHadithCards();
    return cardsBox_;
  }
  std::vector<HadithCard*> builtHadithCards();
  void ensureHadithCards();
  bool hadithCardsSetUp() const { return cardsBuilt_; }
  Gtk::Label* bioTextLabel() const { return bioText_; }
  bool teachersShown() const { return !teacherChips_.empty(); }
  bool studentsShown() const { return !studentChips_.empty(); }

  // A teacher or student chip: opens that narrator's page when the row exists.
  void openNarrator(std::int64_t narratorId);
  void selectFilter(std::optional<std::int64_t> collection);

 protected:
  void onSettingsChanged() override;

 private:
  void buildCard();
  void buildBioFields();
  void buildRelations(const char* heading, const std::vector<NarratorRelation>& all, std::vector<Chip*>& out);
  void buildFilterChips();
  void buildHadiths();

  NarratorDetailModel model_;
  Gtk::ScrolledWindow scroller_;
  CenteredColumn column_;
  Gtk::Box list_;
  WrapRow bioWrap_;
  WrapRow filterWrap_;
  LazyCardList cardsBox_;
  std::vector<Chip*> teacherChips_, studentChips_, filterChips_;
  std::vector<Gtk::Label*> countChips_, bioLabels_;
  Gtk::Label* bioText_ = nullptr;
  bool cardsBuilt_ = false;
  sigc::connection firstFrame_;
  sigc::connection cardsIdle_;
};

}  // namespace nurvel::ui
