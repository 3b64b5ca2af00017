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
#include <gtkmm/button.h>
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

  struct BioLead {
    std::string text;
    bool truncated = false;  // the full biography is longer than `text`
  };

  // The name he is known by: his shuhra when the row has one, else the display name.
  static std::string knownName(const NarratorRecord& n);
  // The full name under it, when it says more than the known name.
  static std::optional<std::string> fullName(const NarratorRecord& n);
  // Ibn Hajar's verdict, word for word as the row stores it.
  static std::optional<std::string> verdictLine(const NarratorRecord& n);
  // al-Dhahabi's words in al-Kashif, beside Ibn Hajar's, the bold lead apart: "وقال الذهبي في
  // الكاشف: " and his words, or, where his entry names only teachers and students, that he
  // gives no verdict; none when no entry of al-Kashif was matched to him.
  struct DhahabiLine {
    std::string lead;
    std::string said;
  };
  static std::optional<DhahabiLine> dhahabiLine(const std::optional<DhahabiVerdict>& d);
  const std::optional<DhahabiVerdict>& dhahabi() const { return dhahabi_; }
  // The present biography fields: tabaqa and death first, then the other names and places
  // (the shuhra is the page's heading, not a field).
  static std::vector<BioField> bioFields(const NarratorRecord& n);
  // The biography below the divider: bioAr when it is more than the verdict line.
  static std::optional<std::string> bioText(const NarratorRecord& n);
  // The first paragraph of a biography; a biography written as one block is cut after the
  // first sentence that ends past a few lines' worth of text.
  static BioLead bioLead(const std::string& bio);
  // For the Prophet ﷺ: the reports that end with him and the companions who carry them.
  // "رواية في الصحيحين", or in "دواوين السنة" once the database holds chains of the Sunan: the
  // teachers, students and reach count the chains of every collection there is.
  static std::string reachLine(const NarratorReach& reach, const std::string& scope = "الصحيحين");
  static std::string chainScope(const std::vector<CollectionInfo>& collections);
  static std::string teachersHeading(const std::string& scope);
  static std::string studentsHeading(const std::string& scope, bool prophet);
  const std::string& chainScope() const { return scope_; }
  bool isProphet() const { return narrator_.gradeTier == "prophet"; }
  const NarratorReach& reach() const { return reach_; }
  // His hadiths per collection (collections without any left out).
  const std::vector<NarratorCollectionCount>& collectionCounts() const { return counts_; }
  // The total, then one per collection of `counts` ("أبو داود: 7").
  static std::vector<std::string> countChipTexts(const NarratorRecord& n,
                                                 const std::vector<NarratorCollectionCount>& counts);
  // The all chip always, then a chip per collection of `counts` whose count is above 0.
  static std::vector<FilterChip> filterChips(const NarratorRecord& n, const std::vector<NarratorCollectionCount>& counts,
                                             std::optional<std::int64_t> filter);
  static std::string relationChipText(const NarratorRelation& r);
  // The first kRelationChipLimit of a relation list.
  static std::vector<NarratorRelation> shownRelations(const std::vector<NarratorRelation>& all);

 private:
  NurvelDatabase& db_;
  NarratorRecord narrator_;
  std::vector<NarratorRelation> teachers_;
  std::vector<NarratorRelation> students_;
  std::vector<NarratorCollectionCount> counts_;
  std::string scope_;
  std::optional<std::int64_t> filter_;
  std::vector<HadithRecord> hadiths_;
  std::optional<DhahabiVerdict> dhahabi_;
  NarratorReach reach_;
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
  Gtk::Label* verdictLabel() const { return verdict_; }
  Gtk::Label* dhahabiLabel() const { return dhahabi_; }
  Gtk::Label* fullNameLabel() const { return fullName_; }
  Gtk::Label* reachLabel() const { return reach_; }
  // "عرض الترجمة كاملة" while the biography is cut; absent when it is shown whole anyway.
  Gtk::Button* bioToggle() const { return bioToggle_; }
  void toggleBiography();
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
  void buildRelations(const std::string& heading, const std::vector<NarratorRelation>& all, std::vector<Chip*>& out);
  void buildFilterChips();
  void buildHadiths();
  void buildBiography();
  void showBiography();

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
  Gtk::Label* verdict_ = nullptr;
  Gtk::Label* dhahabi_ = nullptr;
  Gtk::Label* fullName_ = nullptr;
  Gtk::Label* reach_ = nullptr;
  Gtk::Button* bioToggle_ = nullptr;
  bool bioExpanded_ = false;
  bool cardsBuilt_ = false;
  sigc::connection firstFrame_;
  sigc::connection cardsIdle_;
};

}  // namespace nurvel::ui
