#pragma once
// The user's display settings and bookmarks, with change notification. Every change notifies
// the listeners first and then writes the new value to the preferences store, so the screens
// show the change even when the write is slow or fails.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/preferences_store.h"

namespace nurvel {

// The position is the value stored under "nurvel_theme_mode".
enum class AppThemeMode { warmPaper = 0, light = 1, dark = 2 };

class AppSettings {
 public:
  static constexpr double kMinFontSize = 16;
  static constexpr double kMaxFontSize = 34;
  static constexpr double kDefaultFontSize = 22;
  static constexpr double kFontStep = 2;

  static constexpr const char* kFontSizeKey = "nurvel_font_size";
  static constexpr const char* kThemeModeKey = "nurvel_theme_mode";
  static constexpr const char* kShowSanadKey = "nurvel_show_sanad";
  static constexpr const char* kBookmarksKey = "nurvel_bookmarks";

  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  // Every value optional; missing ones take the defaults. The font size is clamped into
  // 16..34. Without `prefs` nothing is persisted.
  struct Options {
    std::shared_ptr<PreferencesStore> prefs = nullptr;
    std::optional<double> fontSize = std::nullopt;
    std::optional<AppThemeMode> themeMode = std::nullopt;
    std::optional<bool> showSanadInResults = std::nullopt;
    std::optional<std::vector<std::int64_t>> bookmarkedIds = std::nullopt;
  };

  AppSettings() : AppSettings(Options{}) {}
  explicit AppSettings(Options options);
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  // Reads the four keys from the process-wide preferences store. Throws PreferencesReadError
  // when the file cannot be read or is malformed, and PreferencesTypeError when one of the four
  // keys holds a value of another type. Clamped values are not written back.
  static std::unique_ptr<AppSettings> load();
  static std::unique_ptr<AppSettings> load(std::shared_ptr<PreferencesStore> prefs);
  // What the program starts with: load() of the process-wide store of `file` (default: the
  // one in the application-support directory), except that a file it refuses is set aside
  // (PreferencesStore::setAside) and the defaults are used; setAsideAtStart() then tells what
  // was done, for the user to hear once. Throws only when the file can be neither read nor moved.
  static std::unique_ptr<AppSettings> loadForStart();
  static std::unique_ptr<AppSettings> loadForStart(const std::filesystem::path& file);
  const std::optional<PreferencesStore::SetAside>& setAsideAtStart() const { return setAside_; }

  AppThemeMode themeMode() const { return themeMode_; }
  double fontSize() const { return fontSize_; }
  bool showSanadInResults() const { return showSanadInResults_; }
  const std::vector<std::int64_t>& bookmarkedHadithIds() const { return bookmarks_; }  // in order
  bool isBookmarked(std::int64_t id) const { return bookmarkSet_.count(id) != 0; }
  const std::shared_ptr<PreferencesStore>& prefs() const { return prefs_; }

  // Writers. When the value changes they notify the listeners and then write. The write merges
  // with what another running instance stored since; the values it stored are taken too (and
  // notified). A failed write puts every value back to what the file holds, notifies again and
  // throws PreferencesWriteError, so the caller can tell the user.
  void setThemeMode(AppThemeMode mode);
  void cycleThemeMode();
  void setShowSanadInResults(bool value);
  void setFontSize(double size);
  void increaseFont();
  void decreaseFont();
  void toggleBookmark(std::int64_t id);  // always notifies

  ListenerId addListener(Listener listener);
  void removeListener(ListenerId id);

  // Removes its listener when destroyed; for pages that live shorter than the store.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(AppSettings& settings, Listener listener)
        : settings_(&settings), id_(settings.addListener(std::move(listener))) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
      if (this != &other) {
        reset();
        settings_ = std::exchange(other.settings_, nullptr);
        id_ = other.id_;
      }
      return *this;
    }
    ~Subscription() { reset(); }
    void reset() {
      if (settings_ != nullptr) std::exchange(settings_, nullptr)->removeListener(id_);
    }

   private:
    AppSettings* settings_ = nullptr;
    ListenerId id_ = 0;
  };

 private:
  void notifyListeners();
  void persist(const std::function<void()>& write);
  // Takes the four values as the store holds them, notifying when any differs from memory.
  void takeStoredValues();

  std::shared_ptr<PreferencesStore> prefs_;
  double fontSize_;
  AppThemeMode themeMode_;
  bool showSanadInResults_;
  std::vector<std::int64_t> bookmarks_;
  std::unordered_set<std::int64_t> bookmarkSet_;
  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId nextListenerId_ = 1;
  std::optional<PreferencesStore::SetAside> setAside_;
};

}  // namespace nurvel
