/*
 * Builds the reading screens' test world and the helpers that drive it. `writeReadingDatabase`
 * fills a private database copy with extra books and hadiths. `ReadingEnv` opens that copy and
 * builds a UI context over it; its destructor takes down the hosted section and the navigation
 * stack while that context still exists. The free functions push synthesized key events through
 * GTK's own dispatch, wait for one painted frame, wait for a lazy card list to finish its work,
 * and read a label's absolute Pango size.
 */
#include "reading_env.h"

#include <gtkmm/container.h>
#include <pango/pango.h>

#include <stdexcept>

#include "core/arabic_norm.h"
#include "data/sqlite.h"
#include "test_database.h"
#include "ui/navigator.h"

namespace nurvel::readingtest {

void writeReadingDatabase(const std::filesystem::path& path) {
  fixture::writeTestDatabase(path);
  auto db = sqlite::Connection::openReadWrite(path);
  db.exec("BEGIN;");
  // Book 52 has a count of 0 and NULL first and last numbers, so it stays empty; books 50 and 51
  // get their hadiths below, inside the same transaction.
  db.exec(std::string("INSERT INTO books VALUES (50, 1, 4, '") + kVocalisedTitle + "', 150, '2001', '2150'),"
          " (51, 2, 2, 'كتاب الزكاة', 120, '301', '420'),"
          " (52, 1, 5, 'كتاب بلا أحاديث', 0, NULL, NULL);");
  auto insert = db.prepare(
      "INSERT INTO hadiths (id, collection_id, book_id, hadith_number, hadith_order, sanad_ar, matn_ar, has_tashkil,"
      " primary_companion_id, source_citation_ar, linked_sahih_hadith_id) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, NULL, NULL)");
  auto fts = db.prepare("INSERT INTO hadiths_fts(rowid, matn, sanad) VALUES (?, ?, ?)");
  auto add = [&](std::int64_t id, std::int64_t collection, std::int64_t book, int n, const std::string& sanad,
                 const std::string& matn) {
    // The ten placeholders are bound in order: `hadith_number` gets the number as text,
    // `hadith_order` gets it as an integer, and every row gets primary companion id 2.
    insert.bindAll(id, collection, book, std::to_string(n), n, sanad, matn, std::int64_t{2});
    insert.run();
    insert.reset();
    // The full-text row holds the `normalizeArabic` forms of matn and sanad under the same rowid
    // as the hadith, so searches go through the normalised text.
    fts.bindAll(id, normalizeArabic(matn), normalizeArabic(sanad));
    fts.run();
    fts.reset();
  };
  // For example, n = 11 gives id 1011, number "2011" and order 2011, which the bab update puts
  // under bab (2011 - 2001) / 10 + 1 = 2.
  for (int n = 1; n <= 150; ++n) {
    std::string matn = "حديث الاختبار في اللباس رقم " + std::to_string(n);
    // Only n from 1 to 59 carries `kWord59`, which is why the word is in exactly 59 hadiths of
    // this book.
    if (n <= 59) matn += " وفيه ذكر " + std::string(kWord59);
    add(1000 + n, 1, 50, 2000 + n, "حدثنا راوي الاختبار عن أبي هريرة", matn);
  }
  for (int n = 1; n <= 120; ++n) {
    add(2000 + n, 2, 51, 300 + n, "حدثنا راوي الاختبار عن أبي هريرة", "رواية الاختبار في الزكاة رقم " + std::to_string(n));
  }
  // Babs of ten hadiths each in the 150 book, the last ten under none.
  db.exec("UPDATE hadiths SET bab_ar = 'باب الاختبار ' || ((hadith_order - 2001) / 10 + 1)"
          " WHERE book_id = 50 AND hadith_order <= 2140;");
  // The extra books, the hadiths, their search rows and the bab update are all committed together.
  db.exec("COMMIT;");
}

ReadingEnv::ReadingEnv(int width, int height) : env_(width, height) {
  const auto path = dir_.path() / "reading.sqlite";
  writeReadingDatabase(path);
  // The database is written before it is opened, and the context binds a reference to `*db_`, so
  // `db_` must be emplaced first.
  db_.emplace(NurvelDatabase::openAtPath(path));
  ctx_.emplace(ui::UiContext{*db_, env_.settings(), env_.ctx().catalog, env_.registry(), env_.nav()});
}

ReadingEnv::~ReadingEnv() {
  // The hosted section leaves its page before either goes, so that each is destroyed once, by
  // its owner. Pages hold the context by reference: they go before it.
  if (hosted_) {
    if (auto* parent = hosted_->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*hosted_);
    hosted_.reset();
  }
  // The members are destroyed only after this body ends, so pages popped here and destroyed during
  // the pump still find the context alive.
  env_.nav().clear();
  uitest::pump();
}

ui::Page& ReadingEnv::hostSection(std::unique_ptr<Gtk::Widget> section) {
  auto page = std::make_unique<ui::Page>(*ctx_, "قسم");
  // The page's own body children are hidden, so only the section shows in the body.
  for (Gtk::Widget* c : page->body().get_children()) c->hide();
  page->body().pack_start(*section, Gtk::PACK_EXPAND_WIDGET);
  section->show();
  ui::Page& ref = *page;
  // The page packs the section only by reference; `hosted_` keeps ownership until the destructor.
  hosted_ = std::move(section);
  env_.nav().push(std::move(page));
  uitest::pump();
  return ref;
}

HadithRecord ReadingEnv::hadith(std::int64_t id) {
  auto r = db_->getHadithById(id);
  if (!r) throw std::runtime_error("no hadith " + std::to_string(id));
  return *r;
}

CollectionInfo ReadingEnv::collection(std::int64_t id) {
  for (auto& c : db_->getCollections()) {
    if (c.id == id) return c;
  }
  throw std::runtime_error("no collection " + std::to_string(id));
}

BookInfo ReadingEnv::book(std::int64_t collectionId, std::int64_t bookId) {
  for (auto& b : db_->getBooks(collectionId)) {
    if (b.id == bookId) return b;
  }
  throw std::runtime_error("no book " + std::to_string(bookId));
}

namespace {

void sendKeyEvent(Gtk::Window& window, guint keyval, GdkEventType type) {
  GdkEvent* ev = gdk_event_new(type);
  // The window is referenced because `gdk_event_free` releases the event's window.
  ev->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
  ev->key.send_event = TRUE;
  ev->key.time = GDK_CURRENT_TIME;
  ev->key.keyval = keyval;
  ev->key.state = 0;
  // Key bindings (Enter, Backspace) are looked up by hardware key code, as a real keyboard
  // would send it; characters without a key on the layout go through the input method by keyval.
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(ev->key.window)), keyval,
                                        &keys, &count) &&
      count > 0) {
    // When the keyval has several keys on the layout, only the first entry's code and group are
    // used.
    ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    ev->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(ev->key.window));
  gdk_event_set_device(ev, gdk_seat_get_keyboard(seat));
  // The event is dispatched synchronously and is freed right after.
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

}  // namespace

void pressKey(Gtk::Window& window, guint keyval) {
  sendKeyEvent(window, keyval, GDK_KEY_PRESS);
  sendKeyEvent(window, keyval, GDK_KEY_RELEASE);
  uitest::pump();
}

void typeText(Gtk::Window& window, const std::string& utf8, bool pumpBetween) {
  const Glib::ustring text(utf8);
  for (gunichar ch : text) {
    sendKeyEvent(window, gdk_unicode_to_keyval(ch), GDK_KEY_PRESS);
    sendKeyEvent(window, gdk_unicode_to_keyval(ch), GDK_KEY_RELEASE);
    if (pumpBetween) uitest::pump();
  }
}

void settle(Gtk::Window& window) {
  uitest::pump();
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
  if (!clock) return;
  int painted = 0;
  // The swapped connection passes `&painted` as the handler's only argument, so each after-paint
  // raises the counter.
  const gulong id = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](int* n) { ++*n; }), &painted);
  window.queue_draw();
  // If no frame is painted within two seconds, `settle` still returns after draining the loop.
  uitest::pumpUntil([&] { return painted > 0; }, std::chrono::seconds(2));
  g_signal_handler_disconnect(clock, id);
  uitest::pump();
}

bool waitForCards(const ui::LazyCardList& list, std::chrono::milliseconds timeout) {
  // The list counts as done only when it is idle and it holds no replaced items waiting for
  // destruction.
  const bool done = uitest::pumpUntil([&] { return list.idle() && list.retiredCount() == 0; }, timeout);
  uitest::pump();
  return done;
}

double attributeSizePx(Gtk::Label& label) {
  PangoAttrList* list = gtk_label_get_attributes(label.gobj());
  if (!list) return 0;
  double size = 0;
  GSList* attrs = pango_attr_list_get_attributes(list);
  for (GSList* l = attrs; l; l = l->next) {
    auto* a = static_cast<PangoAttribute*>(l->data);
    // Only an absolute size starting at byte 0 counts; if there are several, the last one in the
    // list wins.
    if (a->klass->type == PANGO_ATTR_ABSOLUTE_SIZE && a->start_index == 0) {
      // For example, a value of 20480 with a `PANGO_SCALE` of 1024 gives 20 pixels.
      size = reinterpret_cast<PangoAttrInt*>(a)->value / double(PANGO_SCALE);
    }
  }
  // The list holds copies of the attributes, so each copy is destroyed along with the list.
  g_slist_free_full(attrs, (GDestroyNotify)pango_attribute_destroy);
  return size;
}

}  // namespace nurvel::readingtest
