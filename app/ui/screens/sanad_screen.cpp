/*
 * Runs the sanad section, a screen with two modes: a narrator table filtered by name and grade
 * tier, and an isnad tree explorer that looks up a hadith by collection and number. `SanadState`
 * holds the data (narrators, hadith, tree, filter, collection, mode) and a counter for each kind
 * of load. Widget handlers change the state and then call `rebuild()`, which writes the state back
 * into every widget with `updating_` set, so their change signals do not fire again. Narrator
 * searches go to the query worker when `ctx.queries` is set and run inline otherwise; tree
 * look-ups always run inline. `rebuild()` refills the table or redraws the tree only when the
 * matching load counter has moved.
 */
#include "ui/screens/sanad_screen.h"

#include <gtkmm/cellrenderertext.h>
#include <pango/pango.h>

#include "core/isnad_tree_geometry.h"
#include "core/typed_text.h"
#include "core/theme.h"
#include "data/nurvel_db.h"
#include "ui/navigator.h"
#include "ui/query_worker.h"
#include "ui/screens/hadith_detail_screen.h"
#include "ui/screens/narrator_detail_screen.h"
#include "ui/widgets/accessible.h"
#include "ui/widgets/database_error_view.h"
#include "ui/widgets/isnad_tree_view.h"
#include "ui/widgets/snack_bar.h"

namespace nurvel::ui {
namespace {

// Width given to `column_`, the container that holds the whole screen.
constexpr int kContentWidth = 960;
constexpr const char* kSearchHint = "ابحث عن راوٍ بالاسم أو الشهرة أو الكنية (مثل: أبو هريرة، الزهري، شعبة)...";
constexpr const char* kNoTreePrompt = "أدخل رقم حديث صحيح من البخاري أو مسلم لعرض شجرته.";
// What `cellText` shows for a missing or empty value.
constexpr const char* kMissingCell = "—";
// Shown in a snack bar when `loadTree` catches a stored tree that cannot be read.
constexpr const char* kTreeReadError = "تعذرت قراءة شجرة الإسناد المخزنة لهذا الحديث.";

// The grade column: the tier's label in the tier colour on a tint of it, rounded. A text
// renderer underneath, so the table's cells carry their text for screen readers.
class TierBadgeRenderer : public Gtk::CellRendererText {
 public:
  // Passing the typeid registers a derived GType, so GTK calls the vfunc overrides below.
  // `set_padding` is the cell's own padding; `kPadX` and `kPadY` are the badge's padding inside
  // it.
  TierBadgeRenderer() : Glib::ObjectBase(typeid(TierBadgeRenderer)) { set_padding(12, 6); }
  // Called from the column's cell data function for each row before it is measured or drawn.
  // Setting the text property gives the cell a readable text even though `render_vfunc` draws its
  // own.
  void setTier(const std::string& tier, const ColorScheme& scheme) {
    tier_ = tier;
    scheme_ = scheme;
    property_text() = gradeTierLabelAr(tier);
  }

 protected:
  Glib::RefPtr<Pango::Layout> layout(Gtk::Widget& widget) const {
    // A new layout is made on every measure and draw, so the size always matches the tier and font
    // in use.
    auto l = widget.create_pango_layout(gradeTierLabelAr(tier_));
    Pango::FontDescription fd;
    fd.set_family(themeFontFamily());
    fd.set_weight(Pango::WEIGHT_BOLD);
    // 13 × 0.75 = 9.75 points, which is 13 px at 96 dpi; multiplied by `PANGO_SCALE` (1024) and
    // truncated, this gives 9984 Pango units.
    fd.set_size(static_cast<int>(13 * 0.75 * PANGO_SCALE));  // 13 px at 96 dpi, scaled with the desktop's text
    l->set_font_description(fd);
    return l;
  }
  static constexpr int kPadX = 10, kPadY = 2;

  // Width = text + 2·kPadX + 2·xpad. For example, a label 40 px wide gives 40 + 20 + 24 = 84 px.
  void get_preferred_width_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override {
    int w = 0, h = 0;
    layout(widget)->get_pixel_size(w, h);
    int xpad = 0, ypad = 0;
    get_padding(xpad, ypad);
    minimum = natural = w + 2 * kPadX + 2 * xpad;
  }
  void get_preferred_height_vfunc(Gtk::Widget& widget, int& minimum, int& natural) const override {
    int w = 0, h = 0;
    layout(widget)->get_pixel_size(w, h);
    int xpad = 0, ypad = 0;
    get_padding(xpad, ypad);
    minimum = natural = h + 2 * kPadY + 2 * ypad;
  }
  // The badge is one line of fixed text, so its height does not depend on the width offered (and
  // its width does not depend on the height).
  void get_preferred_height_for_width_vfunc(Gtk::Widget& widget, int, int& minimum, int& natural) const override {
    get_preferred_height_vfunc(widget, minimum, natural);
  }
  void get_preferred_width_for_height_vfunc(Gtk::Widget& widget, int, int& minimum, int& natural) const override {
    get_preferred_width_vfunc(widget, minimum, natural);
  }

  void render_vfunc(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget, const Gdk::Rectangle&,
                    const Gdk::Rectangle& cell, Gtk::CellRendererState) override {
    auto l = layout(widget);
    int tw = 0, th = 0;
    l->get_pixel_size(tw, th);
    int xpad = 0, ypad = 0;
    get_padding(xpad, ypad);
    const double w = tw + 2 * kPadX, h = th + 2 * kPadY;
    // At the start side of the cell: the right in a right-to-left table.
    const bool rtl = widget.get_direction() == Gtk::TEXT_DIR_RTL;
    // In a left-to-right table the badge starts `xpad` in from the cell's left edge. In a
    // right-to-left one it ends `xpad` in from the right edge.
    const double x = rtl ? cell.get_x() + cell.get_width() - xpad - w : cell.get_x() + xpad;
    const double y = cell.get_y() + (cell.get_height() - h) / 2;
    // Splits a 0xRRGGBB value into three channels from 0 to 1.
    auto rgb = [](std::uint32_t c, double& r, double& g, double& b) {
      r = ((c >> 16) & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0, b = (c & 0xFF) / 255.0;
    };
    double r = 0, g = 0, b = 0;
    rgb(gradeTierColor(tier_), r, g, b);
    const double rad = 8;
    // Four quarter arcs, clockwise from the top right corner, trace a rectangle with corners of
    // radius 8, filled with the tier colour at 14% opacity.
    cr->begin_new_sub_path();
    cr->arc(x + w - rad, y + rad, rad, -M_PI / 2, 0);
    cr->arc(x + w - rad, y + h - rad, rad, 0, M_PI / 2);
    cr->arc(x + rad, y + h - rad, rad, M_PI / 2, M_PI);
    cr->arc(x + rad, y + rad, rad, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->set_source_rgba(r, g, b, 0.14);
    cr->fill();
    // The text colour comes from the tier and the current colour scheme, not from the tint.
    rgb(tierBadgeTextColor(tier_, scheme_), r, g, b);
    cr->set_source_rgb(r, g, b);
    cr->move_to(x + kPadX, y + kPadY);
    l->show_in_cairo_context(cr);
  }

 private:
  std::string tier_;
  ColorScheme scheme_;
};

// Fills a button with an 18 px icon and a label side by side and adds a style class. Because
// focus-on-click is off, clicking the button leaves the keyboard focus where it was.
void setupIconLabelButton(Gtk::Button& b, const char* iconName, const char* text, const char* cssClass) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
  icon->set_pixel_size(18);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  box->pack_start(*icon, Gtk::PACK_SHRINK);
  box->pack_start(*label, Gtk::PACK_SHRINK);
  b.add(*box);
  b.set_focus_on_click(false);
  b.set_valign(Gtk::ALIGN_CENTER);
  b.get_style_context()->add_class(cssClass);
}

}  // namespace

std::unique_ptr<Gtk::Widget> makeSanadScreen(UiContext& ctx) { return std::make_unique<SanadScreen>(ctx); }

// --- State -----------------------------------------------------------------------------------

const std::vector<SanadState::TierChip>& SanadState::tierChips() {
  // The first chip has no tier: choosing it sets `tierFilter` to nullopt, which means no filter.
  // `rebuild` marks it selected whenever the filter is empty.
  static const std::vector<TierChip> kChips{
      {"الكل", std::nullopt}, {"صحابي", "sahabi"}, {"ثقة", "thiqah"}, {"صدوق", "saduq"}, {"ضعيف", "weak"}};
  return kChips;
}

const std::vector<SanadState::CollectionChoice>& SanadState::collectionChoices() {
  // These ids become the combo's ids, and 1 and 2 are also the collections of the two shortcut
  // chips.
  static const std::vector<CollectionChoice> kChoices{{1, "صحيح البخاري"}, {2, "صحيح مسلم"}};
  return kChoices;
}

std::string SanadState::tableHint(std::size_t rows) {
  return "اضغط على أي صف لعرض بيانات الراوي الكاملة وأحاديثه (" + std::to_string(rows) + ")";
}

std::string SanadState::hadithStripText(const HadithRecord& h) {
  return h.collectionTitleAr + " #" + h.hadithNumber + " — " + h.bookTitleAr;
}

std::string SanadState::cellText(const std::optional<std::string>& value) {
  // An absent value and an empty string both show the dash.
  return value && !value->empty() ? *value : kMissingCell;
}

// Checks every other row. Only when another row has the same display name but a different full
// name does this row show its full name. Two rows that share a display name and have different
// full names both show their full names; exact duplicates keep the display name.
std::string SanadState::rowName(const std::vector<NarratorRecord>& rows, std::size_t index) {
  const NarratorRecord& n = rows.at(index);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (i != index && rows[i].displayNameAr == n.displayNameAr && rows[i].nameAr != n.nameAr) return n.nameAr;
  return n.displayNameAr;
}

// The inline search. The typed text goes through `mapTypedText` before the query, as it does on
// the worker path.
void SanadState::loadNarrators(NurvelDatabase& db, const std::string& searchText) {
  showNarrators(db.searchNarrators(mapTypedText(searchText), tierFilter));
}

void SanadState::showNarrators(std::vector<NarratorRecord> found) {
  // Bumping the counter makes the next `rebuild` refill the table even when the new list equals
  // the old one.
  narrators = std::move(found);
  ++narratorLoads;
}

void SanadState::loadTree(NurvelDatabase& db, const std::string& numberText) {
  // Both are replaced together, so a failed look-up never leaves the previous tree under a
  // new number.
  hadith.reset();
  tree.reset();
  // Counted before the look-up, so a failed or empty result still makes `rebuild` redraw and show
  // the prompt.
  ++treeLoads;
  hadith = db.getHadithByCollectionAndNumber(collection, numberText);
  if (hadith) {
    // No hadith, or no tree id for it, leaves `tree` empty. Exceptions from the database or from
    // the check below reach the caller with the state partly updated.
    if (auto treeId = treeHadithIdFor(*hadith)) tree = db.getIsnadTree(*treeId);
  }
  // A tree the drawing would refuse fails here, with the database's errors, not halfway
  // through drawing.
  if (tree) isnad::checkTreeGeometry(*tree);
}

// --- Screen ----------------------------------------------------------------------------------

SanadScreen::SanadScreen(UiContext& ctx, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      ctx_(ctx),
      debounce_(Debouncer::kTypingPause, timers),
      column_(kContentWidth),
      inner_(Gtk::ORIENTATION_VERTICAL, 10),
      modeRow_(Gtk::ORIENTATION_HORIZONTAL, 0),
      segments_(Gtk::ORIENTATION_HORIZONTAL, 0),
      tableBox_(Gtk::ORIENTATION_VERTICAL, 10),
      tierRow_(Gtk::ORIENTATION_HORIZONTAL, 8),
      tableCard_(Gtk::ORIENTATION_VERTICAL, 0),
      treeBox_(Gtk::ORIENTATION_VERTICAL, 10),
      controls_(8, 8),
      numberBox_(Gtk::ORIENTATION_HORIZONTAL, 6),
      strip_(Gtk::ORIENTATION_HORIZONTAL, 0) {
  get_style_context()->add_class("sanad-screen");
  inner_.set_margin_start(12);
  inner_.set_margin_end(12);
  inner_.set_margin_top(12);
  inner_.set_margin_bottom(12);

  // The three builders fill `modeRow_`, `tableBox_` and `treeBox_`, which must be done before they
  // are added to the stack and column below.
  buildModeControl();
  buildNarratorTable();
  buildTreeExplorer();
  modes_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  modes_.set_hhomogeneous(false);
  modes_.set_vhomogeneous(false);
  modes_.add(tableBox_, "table");
  modes_.add(treeBox_, "tree");
  inner_.pack_start(modeRow_, Gtk::PACK_SHRINK);
  inner_.pack_start(modes_, Gtk::PACK_EXPAND_WIDGET);
  column_.add(inner_);
  pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
  // Runs before the loads. The hadith strip opts out of `show_all`, so its visibility is left to
  // `rebuild`.
  show_all();

  // Both modes have their content before the user first looks at them.
  state_.loadNarrators(ctx_.db, "");
  try {
    // `number_` already holds "1" from `buildTreeExplorer`, so the sample is hadith 1 of the
    // default collection.
    state_.loadTree(ctx_.db, number_.get_text());
  } catch (const std::exception&) {
    // The first tree is only a sample: a damaged or mistyped row must not keep the whole
    // program from starting. The explorer shows its prompt; looking the number up again shows
    // the error with the repair.
    state_.hadith.reset();
    state_.tree.reset();
    noteDatabaseProblem(ctx_, std::current_exception());
  }
  // Pushes both loads into the widgets, showing the table or tree, or the prompt after a caught
  // failure.
  rebuild();
}

// Stops the pending debounced search and any worker search, so neither calls back into a destroyed
// screen.
SanadScreen::~SanadScreen() {
  debounce_.cancel();
  cancelNarratorSearch();
}

void SanadScreen::buildModeControl() {
  segments_.get_style_context()->add_class("linked");
  segments_.get_style_context()->add_class("segmented");
  segments_.set_halign(Gtk::ALIGN_CENTER);
  setupIconLabelButton(tableSegment_, "x-office-spreadsheet-symbolic", "جدول الرواة", "segment");
  setupIconLabelButton(treeSegment_, "network-workgroup-symbolic", "شجرة السند", "segment");
  // Any toggle, on or off, selects that button's mode. `rebuild` then sets both buttons from
  // `state_.mode`, so clicking the active segment leaves it active.
  tableSegment_.signal_toggled().connect([this] {
    if (!updating_) setMode(SanadState::narratorTable);
  });
  treeSegment_.signal_toggled().connect([this] {
    if (!updating_) setMode(SanadState::treeExplorer);
  });
  segments_.pack_start(tableSegment_, Gtk::PACK_SHRINK);
  segments_.pack_start(treeSegment_, Gtk::PACK_SHRINK);
  modeRow_.pack_start(segments_, Gtk::PACK_EXPAND_PADDING);
}

void SanadScreen::buildNarratorTable() {
  search_.set_placeholder_text(kSearchHint);
  search_.set_icon_from_icon_name("avatar-default-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  search_.set_direction(Gtk::TEXT_DIR_RTL);
  search_.set_hexpand(true);
  // Only typing reaches the debouncer; text set by the code while `updating_` is set is ignored.
  search_.signal_changed().connect([this] {
    if (updating_) return;
    debounce_.call([this] { loadNarrators(); });
    // The text a search is still running for is out of date.
    cancelNarratorSearch();
  });
  // Enter searches at once and drops the search the debouncer would run.
  search_.signal_activate().connect([this] {
    debounce_.cancel();
    loadNarrators();
  });
  // Only the secondary icon is the clear button; `rebuild` adds and removes it.
  search_.signal_icon_release().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
    if (pos == Gtk::ENTRY_ICON_SECONDARY) pressClearButton();
  });
  tableBox_.pack_start(search_, Gtk::PACK_SHRINK);

  for (const auto& t : SanadState::tierChips()) {
    auto* chip = Gtk::make_managed<Chip>(Chip::Kind::choice, t.label);
    const auto tier = t.tier;
    // Each chip captures its own tier by value. `rebuild` shows the new selection at once, and the
    // search then runs without waiting for the typing pause.
    chip->signal_clicked().connect([this, tier] {
      state_.tierFilter = tier;
      rebuild();
      debounce_.cancel();
      loadNarrators();
    });
    tierRow_.pack_start(*chip, Gtk::PACK_SHRINK);
    tierChips_.push_back(chip);
  }
  tierScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  tierScroll_.add(tierRow_);
  tableBox_.pack_start(tierScroll_, Gtk::PACK_SHRINK);

  hint_.get_style_context()->add_class("sanad-table-hint");
  hint_.set_xalign(0);
  hint_.set_line_wrap(true);
  tableBox_.pack_start(hint_, Gtk::PACK_SHRINK);

  store_ = Gtk::ListStore::create(columns_);
  table_.set_model(store_);
  table_.get_style_context()->add_class("sanad-table");
  table_.set_headers_visible(true);
  table_.set_headers_clickable(false);
  table_.set_enable_search(false);
  table_.set_hover_selection(false);
  // No selection is kept. Opening a row is done by the click handlers below and by
  // `row_activated`.
  table_.get_selection()->set_mode(Gtk::SELECTION_NONE);

  // A `maxWidth` above zero gives the column a fixed width with ellipsized text. Zero leaves the
  // column its natural size.
  auto addText = [this](const char* title, Gtk::TreeModelColumn<Glib::ustring>& col, bool bold, int maxWidth,
                        bool numeric) {
    auto* r = Gtk::make_managed<Gtk::CellRendererText>();
    r->set_padding(12, 8);
    r->property_family() = themeFontFamily();
    if (bold) r->property_weight() = PANGO_WEIGHT_BOLD;
    if (maxWidth > 0) {
      r->property_ellipsize() = Pango::ELLIPSIZE_END;
      r->property_max_width_chars() = 1;  // let the column's width, not the text, decide
    }
    // Numbers sit at the end side of their cells.
    r->property_xalign() = numeric ? 1.0f : 0.0f;
    auto* c = Gtk::make_managed<Gtk::TreeViewColumn>(title);
    c->pack_start(*r, true);
    c->add_attribute(r->property_text(), col);
    if (maxWidth > 0) {
      c->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
      c->set_fixed_width(maxWidth);
    }
    c->set_alignment(numeric ? 1.0f : 0.0f);
    table_.append_column(*c);
    return c;
  };
  addText("الراوي", columns_.name, true, 260, false);
  addText("الطبقة", columns_.tabaqa, false, 0, false);
  addText("الوفاة", columns_.death, false, 140, false);
  {
    auto* r = Gtk::make_managed<TierBadgeRenderer>();
    auto* c = Gtk::make_managed<Gtk::TreeViewColumn>("الرتبة");
    c->pack_start(*r, false);
    // Runs for each row before it is drawn. The colour scheme is looked up on every call, so the
    // badges follow the current theme mode.
    c->set_cell_data_func(*r, [this, r](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
      r->setTier(Glib::ustring(it->get_value(columns_.tier)), AppThemes::forMode(ctx_.settings.themeMode()).scheme);
    });
    table_.append_column(*c);
  }
  // The count is the only numeric column, aligned to the end side with its heading.
  auto* count = addText("الأحاديث", columns_.count, false, 0, true);
  count->set_expand(false);
  // A last, empty column takes the width left over so that the real ones keep their sizes.
  auto* filler = Gtk::make_managed<Gtk::TreeViewColumn>("");
  filler->set_expand(true);
  table_.append_column(*filler);

  // One click anywhere on a row opens it: a press and a release on the same row of the rows'
  // window (not on the headings). The keyboard's activation (Enter) arrives as row_activated.
  table_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  // Only a single left press (not the double-click event) on the rows' bin window records a row.
  // Returning false lets the default handler still run, and `false` for `after` connects this
  // handler ahead of it.
  table_.signal_button_press_event().connect(
      [this](GdkEventButton* e) {
        pressedRow_.reset();
        if (e->button == 1 && e->type == GDK_BUTTON_PRESS && table_.get_bin_window() &&
            e->window == table_.get_bin_window()->gobj()) {
          pressedRow_ = rowAt(e->x, e->y);
        }
        return false;
      },
      false);
  table_.signal_button_release_event().connect(
      [this](GdkEventButton* e) {
        // Taken and cleared first, so a release with no recorded press, or a second release, opens
        // nothing.
        const auto pressed = pressedRow_;
        pressedRow_.reset();
        // The release must land on the same row as the press, so dragging from one row to another
        // opens neither row.
        if (e->button == 1 && pressed && table_.get_bin_window() && e->window == table_.get_bin_window()->gobj() &&
            rowAt(e->x, e->y) == pressed) {
          activateRow(*pressed);
        }
        return false;
      },
      false);
  table_.signal_row_activated().connect([this](const Gtk::TreeModel::Path& path, Gtk::TreeViewColumn*) {
    // Top-level rows only: `path[0]` is the row's index in `state_.narrators`.
    if (!path.empty() && path[0] >= 0) activateRow(static_cast<std::size_t>(path[0]));
  });
  tableScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  tableScroll_.add(table_);
  tableCard_.get_style_context()->add_class("card");
  tableCard_.get_style_context()->add_class("sanad-table-card");
  tableCard_.pack_start(tableScroll_, Gtk::PACK_EXPAND_WIDGET);
  tableBox_.pack_start(tableCard_, Gtk::PACK_EXPAND_WIDGET);
}

void SanadScreen::buildTreeExplorer() {
  // Each entry's id is the collection id as text, so `stoll` in the handler below reads it back.
  for (const auto& c : SanadState::collectionChoices()) collectionCombo_.append(std::to_string(c.id), c.label);
  collectionCombo_.set_active_id(std::to_string(state_.collection));
  collectionCombo_.set_valign(Gtk::ALIGN_CENTER);
  collectionCombo_.signal_changed().connect([this] {
    if (updating_) return;
    const Glib::ustring id = collectionCombo_.get_active_id();
    if (!id.empty()) setCollection(std::stoll(id), true);
  });
  controls_.append(collectionCombo_);

  numberLabel_.set_text("رقم الحديث");
  numberLabel_.get_style_context()->add_class("sanad-field-label");
  // Starting number, which the constructor uses for the first tree.
  number_.set_text("1");
  number_.set_width_chars(6);
  number_.set_size_request(150, -1);
  setTooltipAndName(number_, "رقم الحديث");
  number_.get_style_context()->add_class("sanad-number-entry");
  number_.signal_activate().connect([this] { loadTree(); });
  numberBox_.pack_start(numberLabel_, Gtk::PACK_SHRINK);
  numberBox_.pack_start(number_, Gtk::PACK_SHRINK);
  numberBox_.set_valign(Gtk::ALIGN_CENTER);
  controls_.append(numberBox_);

  setupIconLabelButton(loadButton_, "network-workgroup-symbolic", "عرض الشجرة", "filled-button");
  loadButton_.signal_clicked().connect([this] { loadTree(); });
  controls_.append(loadButton_);
  setupIconLabelButton(hadithButton_, "x-office-document-symbolic", "نص الحديث", "tonal-button");
  hadithButton_.signal_clicked().connect([this] {
    // `rebuild` hides the button while there is no hadith; the check here covers a click that
    // arrives anyway.
    if (state_.hadith) ctx_.nav.push(makeHadithDetailScreen(ctx_, *state_.hadith));
  });
  controls_.append(hadithButton_);

  bukhariChip_ = Gtk::make_managed<Chip>(Chip::Kind::action, "البخاري #1");
  muslimChip_ = Gtk::make_managed<Chip>(Chip::Kind::action, "مسلم #1");
  // Sets the collection and the number directly, then `loadTree`'s `rebuild` moves the combo to
  // the new collection. The combo's change signal during that `rebuild` is ignored because of
  // `updating_`.
  auto shortcut = [this](std::int64_t collection) {
    state_.collection = collection;
    updating_ = true;
    number_.set_text("1");
    updating_ = false;
    loadTree();
  };
  bukhariChip_->signal_clicked().connect([shortcut] { shortcut(1); });
  muslimChip_->signal_clicked().connect([shortcut] { shortcut(2); });
  bukhariChip_->set_valign(Gtk::ALIGN_CENTER);
  muslimChip_->set_valign(Gtk::ALIGN_CENTER);
  controls_.append(*bukhariChip_);
  controls_.append(*muslimChip_);
  treeBox_.pack_start(controls_, Gtk::PACK_SHRINK);

  strip_.get_style_context()->add_class("sanad-hadith-strip");
  stripLabel_.set_xalign(0);
  stripLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
  stripLabel_.set_single_line_mode(true);
  strip_.pack_start(stripLabel_, Gtk::PACK_EXPAND_WIDGET);
  // `show_all` does not go inside `strip_`, so its label has to be shown by hand. The strip itself
  // appears only when `rebuild` finds a hadith.
  strip_.set_no_show_all(true);
  stripLabel_.show();
  treeBox_.pack_start(strip_, Gtk::PACK_SHRINK);

  prompt_.set_text(kNoTreePrompt);
  prompt_.get_style_context()->add_class("empty-text");
  prompt_.set_line_wrap(true);
  prompt_.set_justify(Gtk::JUSTIFY_CENTER);
  prompt_.set_halign(Gtk::ALIGN_CENTER);
  prompt_.set_valign(Gtk::ALIGN_CENTER);
  // Clicking a narrator in the tree opens that narrator's page by id.
  treeView_ = Gtk::make_managed<IsnadTreeView>(ctx_.settings, [this](std::int64_t id) { openNarratorById(id); });
  treeView_->get_style_context()->add_class("card");
  treeStack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  treeStack_.add(prompt_, "prompt");
  treeStack_.add(*treeView_, "tree");
  treeBox_.pack_start(treeStack_, Gtk::PACK_EXPAND_WIDGET);
}

void SanadScreen::setMode(int mode) {
  state_.mode = mode;
  rebuild();
}

void SanadScreen::loadNarrators() {
  // Only the latest search can deliver: an earlier one still queued or running is cancelled first.
  cancelNarratorSearch();
  if (QueryWorker* worker = ctx_.queries) {
    // On the worker, as the hadith search: a name search over every narrator costs enough to
    // hold up drawing while it runs. The table keeps its rows until the new ones are in.
    narratorSearch_ = true;
    worker->submit<std::vector<NarratorRecord>>(
        QueryWorker::Lane::narrators,
        [text = std::string(search_.get_text()), tier = state_.tierFilter](NurvelDatabase& db) {
          return db.searchNarrators(mapTypedText(text), tier);
        },
        // The screen outlives every delivery: its end cancels what is still on its way.
        [this](std::vector<NarratorRecord> found) {
          narratorSearch_ = false;
          state_.showNarrators(std::move(found));
          rebuild();
        },
        [this](std::exception_ptr error) {
          narratorSearch_ = false;
          reportQueryFailure(error);
        });
    return;
  }
  // With no worker the search runs inline and blocks until it ends.
  state_.loadNarrators(ctx_.db, search_.get_text());
  rebuild();
}

void SanadScreen::cancelNarratorSearch() {
  // Cancels only when a search is pending. The flag is cleared either way.
  if (narratorSearch_ && ctx_.queries) ctx_.queries->cancel(QueryWorker::Lane::narrators);
  narratorSearch_ = false;
}

void SanadScreen::loadTree() {
  try {
    state_.loadTree(ctx_.db, number_.get_text());
  } catch (const IsnadTreeFormatError&) {
    // A damaged stored tree shows like a missing one, with a word about why.
    state_.tree.reset();
    showSnackFrom(*this, kTreeReadError);
  }
  rebuild();
}

void SanadScreen::setCollection(std::int64_t id, bool load) {
  state_.collection = id;
  rebuild();
  // With `load` false the collection changes, but the tree stays until a look-up is asked for.
  if (load) loadTree();
}

void SanadScreen::pressClearButton() {
  // Empties the field without the change handler scheduling a search, then searches for the empty
  // text at once.
  updating_ = true;
  search_.set_text("");
  updating_ = false;
  debounce_.cancel();
  loadNarrators();
}

bool SanadScreen::clearButtonShown() const {
  // `get_icon_name` is not const in gtkmm. An unset icon gives an empty name.
  return const_cast<Gtk::Entry&>(search_).get_icon_name(Gtk::ENTRY_ICON_SECONDARY) != "";
}

std::size_t SanadScreen::tableRows() const { return store_->children().size(); }

void SanadScreen::activateRow(std::size_t row) {
  // Rows are in the order of the list, so the row number is the record's index.
  if (row < state_.narrators.size()) openNarrator(state_.narrators[row]);
}

// The coordinates are on the bin window, which is what `get_path_at_pos` expects. A point below
// the last row or on no row gives nullopt.
std::optional<std::size_t> SanadScreen::rowAt(double binX, double binY) {
  Gtk::TreeModel::Path path;
  Gtk::TreeViewColumn* column = nullptr;
  int cx = 0, cy = 0;
  if (!table_.get_path_at_pos(int(binX), int(binY), path, column, cx, cy) || path.empty() || path[0] < 0) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(path[0]);
}

bool SanadScreen::hadithButtonShown() const { return hadithButton_.get_visible(); }
bool SanadScreen::hadithStripShown() const { return strip_.get_visible(); }
bool SanadScreen::treeShown() const {
  return const_cast<Gtk::Stack&>(treeStack_).get_visible_child_name() == "tree";
}

void SanadScreen::fillTable() {
  // Rebuilds every row. The index column and `rowName` both use the row's position in
  // `state_.narrators`.
  store_->clear();
  int index = 0;
  for (const auto& n : state_.narrators) {
    auto row = *store_->append();
    row[columns_.name] = SanadState::rowName(state_.narrators, static_cast<std::size_t>(index));
    row[columns_.tabaqa] = SanadState::cellText(n.tabaqaAr);
    row[columns_.death] = SanadState::cellText(n.deathHijri);
    row[columns_.tier] = n.gradeTier;
    row[columns_.count] = std::to_string(n.hadithCountTotal);
    row[columns_.index] = index++;
  }
  // A new list starts at its top.
  if (auto adj = tableScroll_.get_vadjustment()) adj->set_value(0);
}

void SanadScreen::rebuild() {
  // Every widget is set from the state while `updating_` is set. Their change signals still fire,
  // but the handlers see the flag and do nothing.
  updating_ = true;
  tableSegment_.set_active(state_.mode == SanadState::narratorTable);
  treeSegment_.set_active(state_.mode == SanadState::treeExplorer);
  modes_.set_visible_child(state_.mode == SanadState::narratorTable ? "table" : "tree");

  const auto& chips = SanadState::tierChips();
  // `tierChips_` was filled in the order of `tierChips()`, so both use the same index.
  for (std::size_t i = 0; i < chips.size(); ++i) tierChips_[i]->setSelected(chips[i].tier == state_.tierFilter);
  // The clear button follows what the field held when the section was last rebuilt.
  if (search_.get_text().empty()) {
    search_.unset_icon(Gtk::ENTRY_ICON_SECONDARY);
  } else if (search_.get_icon_name(Gtk::ENTRY_ICON_SECONDARY).empty()) {
    search_.set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
    search_.set_icon_activatable(true, Gtk::ENTRY_ICON_SECONDARY);
  }
  hint_.set_text(SanadState::tableHint(state_.narrators.size()));
  // Tier chips and mode switches call `rebuild` too; the counter keeps those calls from refilling
  // the table and resetting its scroll position.
  if (shownNarratorLoads_ != state_.narratorLoads) {
    fillTable();
    shownNarratorLoads_ = state_.narratorLoads;
  }

  collectionCombo_.set_active_id(std::to_string(state_.collection));
  hadithButton_.set_visible(state_.hadith.has_value());
  strip_.set_visible(state_.hadith.has_value());
  stripLabel_.set_text(state_.hadith ? SanadState::hadithStripText(*state_.hadith) : "");
  // Likewise, the tree view is given a tree or cleared only after a new look-up.
  if (shownTreeLoads_ != state_.treeLoads) {
    if (state_.tree) {
      treeView_->setTree(*state_.tree);
      treeStack_.set_visible_child("tree");
    } else {
      treeView_->clearTree();
      treeStack_.set_visible_child("prompt");
    }
    shownTreeLoads_ = state_.treeLoads;
  }
  updating_ = false;
}

void SanadScreen::openNarrator(const NarratorRecord& narrator) {
  ctx_.nav.push(makeNarratorDetailScreen(ctx_, narrator));
}

void SanadScreen::openNarratorById(std::int64_t id) {
  // An id with no narrator record opens nothing.
  auto narrator = ctx_.db.getNarratorById(id);
  if (narrator) openNarrator(*narrator);
}

}  // namespace nurvel::ui
