#include "main.h"

#include <glib.h>

#include <exception>

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "core/asset_bundle.h"
#include "nurvel/engine/app_context.h"
#include "nurvel/engine/plugin_registry.h"
#include "nurvel/engine/sqlite_service.h"
#include "ui/app_locale.h"
#include "ui/home_shell.h"

namespace nurvel {
namespace {

// Runs `fn` on the UI thread's main loop; callable from any thread.
void postToUi(std::function<void()> fn) {
  auto owned = std::make_unique<std::function<void()>>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned.release(), [](gpointer data) { std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data)); });
}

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

NurvelApp::NurvelApp(const AssetBundle& assets, engine::PluginRegistry& registry)
    : assets_(assets),
      registry_(registry),
      settings_(std::make_unique<AppSettings>()),
      alive_(std::make_shared<NurvelApp*>(this)),
      startup_(Gtk::ORIENTATION_VERTICAL, 0),
      column_(420),
      loadingBox_(Gtk::ORIENTATION_VERTICAL, 18),
      errorBox_(Gtk::ORIENTATION_VERTICAL, 14) {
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
  errorBox_.pack_start(errorIcon_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorTitle_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(errorLabel_, Gtk::PACK_SHRINK);
  errorBox_.pack_start(retry_, Gtk::PACK_SHRINK);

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

  startIdle_ = Glib::signal_idle().connect([this]() {
    bootstrap();
    return false;
  });
}

NurvelApp::~NurvelApp() {
  startIdle_.disconnect();
  alive_.reset();
  joinWorkers();
  // Pages first (they hold the context), then the connection the root owns.
  shell_ = nullptr;
  navigator_.clear();
  ctx_.reset();
  if (db_) db_->dispose();
}

void NurvelApp::joinWorkers() {
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  workers_.clear();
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
    postToUi([done = std::move(done), alive, generation, result, error]() {
      auto self = alive.lock();
      // Removed meanwhile, or superseded: whatever the stage produced is released here (an
      // opened database is closed by its destructor).
      if (!self || (*self)->generation_ != generation) return;
      if (error) {
        (*self)->fail(describe(error));
        return;
      }
      done(std::move(**result));
    });
  });
}

void NurvelApp::bootstrap() {
  joinWorkers();
  ++generation_;
  error_.reset();
  startupStack_.set_visible_child(loadingBox_);
  set_visible_child(startup_);
  spinner_.start();
  setStatus(kLoadingSettingsText);
  setState(State::loadingSettings);

  runStage<std::unique_ptr<AppSettings>>(
      []() { return AppSettings::load(); },
      [this](std::unique_ptr<AppSettings> loaded) {
        installSettings(std::move(loaded));
        setState(State::preparingDatabase);
        const AssetBundle* assets = &assets_;
        auto sqlite = registry_.get<engine::SqliteService>(engine::kSqliteService);
        std::weak_ptr<NurvelApp*> alive = alive_;
        const unsigned generation = generation_;
        auto progress = [alive, generation](const std::string& text) {
          postToUi([alive, generation, text]() {
            auto self = alive.lock();
            if (self && (*self)->generation_ == generation) (*self)->setStatus(text);
          });
        };
        runStage<std::shared_ptr<NurvelDatabase>>(
            [assets, sqlite, progress]() {
              if (sqlite) sqlite->ensureUsable();
              return std::make_shared<NurvelDatabase>(NurvelDatabase::openFromAssets(*assets, progress));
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
  ctx_.emplace(ui::UiContext{*db_, *settings_, *catalog_, registry_, navigator_});
  auto shell = std::make_unique<ui::HomeShell>(*ctx_);
  shell_ = shell.get();
  navigator_.push(std::move(shell));
  spinner_.stop();
  set_visible_child(navigator_);
  setState(State::ready);
}

void NurvelApp::setState(State state) {
  state_ = state;
  stateChanged_.emit();
}

void NurvelApp::setStatus(const Glib::ustring& text) { statusLabel_.set_text(text); }

void NurvelApp::fail(const std::string& message) {
  error_ = message;
  errorLabel_.set_text(kLeftToRightMark + message);
  spinner_.stop();
  startupStack_.set_visible_child(errorBox_);
  set_visible_child(startup_);
  setState(State::failed);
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
