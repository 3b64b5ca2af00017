#include "main.h"

#include <glib.h>

#include <exception>
#include <utility>

#include <glibmm/exceptionhandler.h>
#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "core/app_paths.h"
#include "core/asset_bundle.h"
#include "core/preferences_store.h"
#include "data/asset_installer.h"
#include "ui/widgets/database_error_view.h"
#include "nurvel/engine/app_context.h"
#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/sqlite_service.h"
#include "ui/app_locale.h"
#include "ui/home_shell.h"
#include "ui/main_loop.h"

namespace nurvel {
namespace {

// Paths read left to right inside the Arabic sentence.
std::string isolatedPath(const std::filesystem::path& path) { return "\u2066" + path.string() + "\u2069"; }

constexpr std::chrono::milliseconds kPreferencesSetAsideDuration{12000};

std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// A left-to-right mark first, so the paragraph's direction is left to right whatever script
// the message starts with (file paths and SQLite messages read left to right).
constexpr const char* kLeftToRightMark = "\u200E";

}  // namespace

std::string preferencesSetAsideText(const PreferencesStore::SetAside& setAside) {
  if (setAside.directory) {
    return "في مكان ملف الإعدادات مجلد لا ملف: " + isolatedPath(setAside.file) +
           "، فبدأ التطبيق بالإعدادات الافتراضية، ولن تُحفظ التغييرات حتى يُنقل هذا المجلد.";
  }
  return "تعذّرت قراءة ملف الإعدادات، فنُقل إلى " + isolatedPath(setAside.movedTo) +
         " وبدأ التطبيق بالإعدادات الافتراضية.";
}

NurvelApp::NurvelApp(const AssetBundle& assets, engine::PluginRegistry& registry)
    : assets_(assets),
      registry_(registry),
      settings_(std::make_unique<AppSettings>()),
      alive_(std::make_shared<NurvelApp*>(this)),
      startup_(Gtk::ORIENTATION_VERTICAL, 0),
      column_(420),
      loadingBox_(Gtk::ORIENTATION_VERTICAL, 18),
      errorBox_(Gtk::ORIENTATION_VERTICAL, 14),
      errorButtons_(Gtk::ORIENTATION_HORIZONTAL, 12) {
  get_style_context()->add_class("nurvel-root");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  set_hexpand(true);
  set_vexpand(true);

  // Start-up page: one centred column, at most 420 wide.
  startup_.get_style_context()->add_class("startup-page");
  spinner_.set_size_request(36, 36);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  statusLabel_.get_style_context()->add_class("status-text");
  statusLabel_.set_justify(Gtk::JUSTIFY_CENTER);
  statusLabel_.set_line_wrap(true);
  statusLabel_.set_text(kInitialisingText);
  loadingBox_.pack_start(spinner_, Gtk::PACK_SHRINK);
  loadingBox_.pack_start(statusLabel_, Gtk::PACK_SHRINK);

  errorIcon_.set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
  errorIcon_.set_pixel_size(48);
  errorIcon_.get_style_context()->add_class("error-icon");
  errorTitle_.set_text(kErrorTitle);
  errorTitle_.get_style_context()->add_class("error-title");
  errorTitle_.set_justify(Gtk::JUSTIFY_CENTER);
  errorTitle_.set_line_wrap(true);
  errorExplanation_.get_style_context()->add_class("error-text");
  errorExplanation_.set_justify(Gtk::JUSTIFY_CENTER);
  errorExplanation_.set_line_wrap(true);
  errorExplanation_.set_no_show_all(true);
  errorLabel_.get_style_context()->add_class("error-text");
  errorLabel_.set_direction(Gtk::TEXT_DIR_LTR);
  errorLabel_.set_justify(Gtk::JUSTIFY_CENTER);
  errorLabel_.set_line_wrap(true);
  errorLabel_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  errorLabel_.set_selectable(true);
  errorLabel_.set_can_focus(false);
  retry_.set_label(kRetryLabel);
  retry_.get_style_context()->add_class("filled-button");
  retry_.set_halign(Gtk::ALIGN_CENTER);
  retry_.signal_clicked().connect([this]() { bootstrap(); });
  repair_.set_label(kDatabaseRepairLabel);
  repair_.set_no_show_all(true);
  repair_.signal_clicked().connect([this]() { repairDatabase(); });
  errorButtons_.set_halign(Gtk::ALIGN_CENTER);
  errorButtons_.pack_start(retry_, Gtk::PACK_SHRINK);
  errorButtons_.pack_start(repair_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorIcon_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorTitle_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorExplanation_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorLabel_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorButtons_, Gtk::PACK_SHRINK);

  startupStack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  startupStack_.add(loadingBox_, "loading");
  startupStack_.add(errorBox_, "error");
  startupStack_.set_vhomogeneous(false);
  column_.add(startupStack_);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_vexpand(true);
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  startup_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);

  add(startup_, "startup");
  add(navigator_, "home");
  show_all();
  startupStack_.set_visible_child(loadingBox_);
  set_visible_child(startup_);
  spinner_.start();

  // The first store has the defaults (warm paper); the stored theme follows once it loads.
  themes_.apply(settings_->themeMode());
  themeWatch_.watch(*settings_, [this]() { themes_.apply(settings_->themeMode()); });

  // Every signal handler, timer and vfunc of the toolkit reports an escaping exception here
  // instead of ending the program.
  exceptionHandler_ = Glib::add_exception_handler([this]() { onUncaughtException(); });

  startIdle_ = Glib::signal_idle().connect([this]() {
    bootstrap();
    return false;
  });
}

NurvelApp::~NurvelApp() {
  startIdle_.disconnect();
  repairIdle_.disconnect();
  exceptionHandler_.disconnect();
  alive_.reset();
  joinWorkers();
  // Pages first (they hold the context), then the connection the root owns.
  shell_ = nullptr;
  navigator_.clear();
  ctx_.reset();
  if (db_) db_->dispose();
}

void NurvelApp::joinWorkers() {
  // Swapped out first, so nothing that runs while joining can add to the list being walked.
  std::vector<std::thread> workers;
  workers.swap(workers_);
  for (auto& t : workers) {
    if (!t.joinable()) continue;
    // Only the UI thread runs stage callbacks now; a worker never waits for itself anyway.
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
}

void NurvelApp::on_realize() {
  Gtk::Stack::on_realize();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->set_title(kWindowTitle);
}

template <typename T>
void NurvelApp::runStage(std::function<T()> work, std::function<void(T)> done) {
  const unsigned generation = generation_;
  std::weak_ptr<NurvelApp*> alive = alive_;
  workers_.emplace_back([work = std::move(work), done = std::move(done), alive, generation]() mutable {
    auto result = std::make_shared<std::optional<T>>();
    std::exception_ptr error;
    try {
      result->emplace(work());
    } catch (...) {
      error = std::current_exception();
    }
    ui::postToMainLoop([done = std::move(done), alive, generation, result, error]() {
      auto self = alive.lock();
      // Removed meanwhile, or superseded: whatever the stage produced is released here (an
      // opened database is closed by its destructor).
      if (!self || (*self)->generation_ != generation) return;
      if (error) {
        (*self)->fail(error);
        return;
      }
      done(std::move(**result));
    });
  });
}

void NurvelApp::bootstrap() {
  joinWorkers();
  ++generation_;
  // Started over from the home (not only from the error page): the home and its connections go
  // first, or a second home would be pushed over the first.
  leaveHome();
  error_.reset();
  startupStack_.set_visible_child(loadingBox_);
  set_visible_child(startup_);
  spinner_.start();
  setStatus(kLoadingSettingsText);
  setState(State::loadingSettings);

  runStage<std::unique_ptr<AppSettings>>(
      []() { return AppSettings::loadForStart(); },
      [this](std::unique_ptr<AppSettings> loaded) {
        installSettings(std::move(loaded));
        setState(State::preparingDatabase);
        const AssetBundle* assets = &assets_;
        auto sqlite = registry_.get<engine::SqliteService>(engine::kSqliteService);
        std::weak_ptr<NurvelApp*> alive = alive_;
        const unsigned generation = generation_;
        auto progress = [alive, generation](const std::string& text) {
          ui::postToMainLoop([alive, generation, text]() {
            auto self = alive.lock();
            if (self && (*self)->generation_ == generation) (*self)->setStatus(text);
          });
        };
        const bool replace = std::exchange(replaceDatabase_, false);
        runStage<std::shared_ptr<NurvelDatabase>>(
            [assets, sqlite, progress, replace]() {
              if (sqlite) sqlite->ensureUsable();
              return std::make_shared<NurvelDatabase>(NurvelDatabase::openFromAssets(*assets, progress, replace));
            },
            [this](std::shared_ptr<NurvelDatabase> database) {
              setState(State::loadingCatalog);
              const AssetBundle* assets = &assets_;
              std::shared_ptr<PreferencesStore> prefs = settings_->prefs();
              // If the catalog fails, this attempt's database is closed with the lambda.
              runStage<std::shared_ptr<CatalogRepository>>(
                  [assets, prefs]() {
                    return std::make_shared<CatalogRepository>(CatalogRepository::load(prefs.get(), *assets));
                  },
                  [this, database](std::shared_ptr<CatalogRepository> catalog) {
                    showHome(std::move(*database), std::move(*catalog));
                  });
            });
      });
}

void NurvelApp::installSettings(std::unique_ptr<AppSettings> settings) {
  themeWatch_.reset();
  settings_ = std::move(settings);
  themes_.apply(settings_->themeMode());
  themeWatch_.watch(*settings_, [this]() { themes_.apply(settings_->themeMode()); });
}

void NurvelApp::showHome(NurvelDatabase database, CatalogRepository catalog) {
  db_.emplace(std::move(database));
  catalog_.emplace(std::move(catalog));
  queries_ = std::make_unique<ui::QueryWorker>(db_->path());
  ctx_.emplace(ui::UiContext{*db_, *settings_, *catalog_, registry_, navigator_});
  ctx_->queries = queries_.get();
  ctx_->repairDatabase = [this]() { repairDatabase(); };
  ctx_->databaseFailed = [this](const DatabaseProblem& problem) { onDatabaseProblem(problem); };
  auto shell = std::make_unique<ui::HomeShell>(*ctx_);
  shell_ = shell.get();
  navigator_.push(std::move(shell));
  if (const auto& setAside = settings_->setAsideAtStart(); setAside && !setAsideTold_) {
    setAsideTold_ = true;
    shell_->showSnack(preferencesSetAsideText(*setAside), kPreferencesSetAsideDuration);
  }
  spinner_.stop();
  set_visible_child(navigator_);
  setState(State::ready);
}

void NurvelApp::setState(State state) {
  state_ = state;
  stateChanged_.emit();
}

void NurvelApp::setStatus(const Glib::ustring& text) { statusLabel_.set_text(text); }

void NurvelApp::fail(std::exception_ptr error) {
  const std::string message = describe(error);
  bool preferences = false;
  bool database = false;
  try {
    std::rethrow_exception(error);
  } catch (const PreferencesReadError&) {
    preferences = true;
  } catch (const PreferencesTypeError&) {
    preferences = true;
  } catch (...) {
    // SQLite and the stored rows: a fresh copy of the database may cure it.
    database = describeDatabaseProblem(error).repairable;
  }
  if (database) onDatabaseProblem(describeDatabaseProblem(error));
  error_ = message;
  errorTitle_.set_text(preferences ? kPreferencesErrorTitle : kErrorTitle);
  errorExplanation_.set_text(preferences ? kPreferencesErrorText : "");
  errorExplanation_.set_visible(preferences);
  errorLabel_.set_text(kLeftToRightMark + message);
  repair_.set_visible(database);
  spinner_.stop();
  startupStack_.set_visible_child(errorBox_);
  set_visible_child(startup_);
  setState(State::failed);
}

void NurvelApp::onDatabaseProblem(const DatabaseProblem& problem) {
  // Recorded once a run: the next start replaces the working copy even when its header and
  // size look sound (damage deep in an index shows only when it is read).
  if (problem.kind != DatabaseProblem::Kind::damaged || damageRecorded_) return;
  damageRecorded_ = true;
  try {
    AssetInstaller::markDamaged(applicationSupportDirectory());
  } catch (...) {
    // No support directory to write in: the error shows again at the next start, no worse.
  }
}

void NurvelApp::onUncaughtException() {
  const std::exception_ptr error = std::current_exception();
  if (state_ != State::ready || !ctx_) {
    // Still starting (a stage's callback, the shell being built): the start-up error page.
    ++generation_;
    leaveHome();
    fail(error);
    return;
  }
  const DatabaseProblem problem = ui::noteDatabaseProblem(*ctx_, error);
  // One error page at a time: a second failure updates the one on top.
  if (auto* page = dynamic_cast<ui::DatabaseErrorPage*>(navigator_.top())) {
    page->showProblem(problem);
    return;
  }
  navigator_.push(std::make_unique<ui::DatabaseErrorPage>(*ctx_, problem));
}

void NurvelApp::leaveHome() {
  shell_ = nullptr;
  navigator_.clear();
  ctx_.reset();
  // The worker's connection goes too: a repair replaces the file it reads.
  queries_.reset();
  if (db_) db_->dispose();
  db_.reset();
  catalog_.reset();
}

void NurvelApp::repairDatabase() {
  if (repairIdle_.connected()) return;
  repairIdle_ = Glib::signal_idle().connect([this]() {
    leaveHome();
    replaceDatabase_ = true;
    damageRecorded_ = false;
    bootstrap();
    return false;
  });
}

}  // namespace nurvel

extern "C" __attribute__((visibility("default"))) void nurvel_app_main(nurvel::engine::AppContext* context) {
  // The command-line arguments in context->args are accepted and deliberately unused.
  Gtk::Main::init_gtkmm_internals();
  nurvel::ui::useArabicEverywhere();
  nurvel::ui::registerBundledFonts(context->assetsDirectory / "assets" / "fonts");
  auto* root = Gtk::make_managed<nurvel::NurvelApp>(context->assets, context->registry);
  context->host.add(*root);
  root->show();
}
