#pragma once
// The application library's root component. NurvelApp shows a start-up page while it loads
// the settings, prepares and opens the hadith database and loads the book catalog (each stage
// off the UI thread, so the page keeps drawing), then replaces that page with the home shell.
// Any failure shows one error page whose retry button runs all three stages again.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "core/app_settings.h"
#include "data/catalog_repository.h"
#include "data/database_problem.h"
#include "data/nurvel_db.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/query_worker.h"
#include "ui/settings_watch.h"
#include "ui/theme_css.h"
#include "ui/widgets/centered_column.h"

namespace nurvel {

class AssetBundle;
namespace engine {
class PluginRegistry;
}
namespace ui {
class HomeShell;
}

// What the user is told once when the preferences file could not be used at start.
std::string preferencesSetAsideText(const PreferencesStore::SetAside& setAside);

class NurvelApp : public Gtk::Stack {
 public:
  static constexpr const char* kWindowTitle = "Sarvel Hadith";
  static constexpr const char* kInitialisingText = "جاري تهيئة التطبيق...";
  static constexpr const char* kLoadingSettingsText = "جاري تحميل الإعدادات...";
  static constexpr const char* kErrorTitle = "حدث خطأ أثناء فتح قاعدة البيانات";
  static constexpr const char* kRetryLabel = "إعادة المحاولة";
  // A preferences file that cannot be read is the user's file, not the database: it gets its
  // own title and a plain explanation, and is left as it is.
  static constexpr const char* kPreferencesErrorTitle = "تعذّرت قراءة ملف الإعدادات";
  static constexpr const char* kPreferencesErrorText =
      "ملف الإعدادات المحفوظ على هذا الجهاز تالف أو فيه قيمة من غير نوعها، فلم يُقرأ ولم يُغيَّر. "
      "أصلحه أو انقله من مكانه ثم اضغط «إعادة المحاولة»، فيبدأ التطبيق بالإعدادات الافتراضية إن لم يجده.";

  enum class State { initialising, loadingSettings, preparingDatabase, loadingCatalog, ready, failed };

  // `assets` and `registry` outlive the root (they belong to the engine's view). The bootstrap
  // starts on the next idle of the main loop.
  NurvelApp(const AssetBundle& assets, engine::PluginRegistry& registry);
  ~NurvelApp() override;

  // Runs the three stages from the start (what the retry button does).
  void bootstrap();
  // Leaves the home, replaces the working copy of the database with a fresh copy of the asset
  // and runs the stages again (the repair offered wherever a database error is shown).
  // Deferred to the next idle, so a button inside the page being removed may call it.
  void repairDatabase();

  State state() const { return state_; }
  Glib::ustring statusText() const { return statusLabel_.get_text(); }
  const std::optional<std::string>& errorText() const { return error_; }

  AppSettings& settings() { return *settings_; }
  ui::Navigator& navigator() { return navigator_; }
  ui::HomeShell* shell() const { return shell_; }
  Gtk::Button& retryButton() { return retry_; }
  Gtk::Label& errorLabel() { return errorLabel_; }
  Gtk::Label& errorTitleLabel() { return errorTitle_; }
  Gtk::Label& errorExplanationLabel() { return errorExplanation_; }
  Gtk::Button& repairButton() { return repair_; }
  Gtk::Label& statusLabel() { return statusLabel_; }
  ui::ThemeManager& themes() { return themes_; }

  // Emitted whenever the state changes.
  sigc::signal<void()>& signalStateChanged() { return stateChanged_; }

 protected:
  void on_realize() override;

 private:
  template <typename T>
  void runStage(std::function<T()> work, std::function<void(T)> done);
  void setState(State state);
  void setStatus(const Glib::ustring& text);
  void fail(std::exception_ptr error);
  // A failure that reached the main loop (a signal handler or a page being built): shown, and
  // the program goes on.
  void onUncaughtException();
  void onDatabaseProblem(const DatabaseProblem& problem);
  void leaveHome();
  void installSettings(std::unique_ptr<AppSettings> settings);
  void showHome(NurvelDatabase database, CatalogRepository catalog);
  void joinWorkers();

  const AssetBundle& assets_;
  engine::PluginRegistry& registry_;
  ui::ThemeManager themes_;

  std::unique_ptr<AppSettings> settings_;
  std::optional<NurvelDatabase> db_;
  std::unique_ptr<ui::QueryWorker> queries_;
  std::optional<CatalogRepository> catalog_;
  std::optional<ui::UiContext> ctx_;
  State state_ = State::initialising;
  std::optional<std::string> error_;
  unsigned generation_ = 0;
  bool replaceDatabase_ = false;
  bool damageRecorded_ = false;
  bool setAsideTold_ = false;
  sigc::connection exceptionHandler_;
  sigc::connection repairIdle_;
  // Whatever a stage hands back after the root is gone is dropped on the floor: the pending
  // callbacks only find an expired token.
  std::shared_ptr<NurvelApp*> alive_;
  std::vector<std::thread> workers_;
  ui::SettingsWatch themeWatch_;
  sigc::connection startIdle_;
  sigc::signal<void()> stateChanged_;

  Gtk::Box startup_;
  ui::CenteredColumn column_;
  Gtk::Stack startupStack_;
  Gtk::Box loadingBox_;
  Gtk::Spinner spinner_;
  Gtk::Label statusLabel_;
  Gtk::Box errorBox_;
  Gtk::Image errorIcon_;
  Gtk::Label errorTitle_;
  Gtk::Label errorExplanation_;
  Gtk::Label errorLabel_;
  Gtk::Box errorButtons_;
  Gtk::Button retry_;
  Gtk::Button repair_;

  ui::Navigator navigator_;
  ui::HomeShell* shell_ = nullptr;
};

}  // namespace nurvel
