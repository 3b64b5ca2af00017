#include "core/app_settings.h"

#include "core/app_paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <variant>

namespace nurvel {

namespace {

double clampFontSize(double size) {
  return std::clamp(size, AppSettings::kMinFontSize, AppSettings::kMaxFontSize);
}

// The decimal form of an id as written by toggleBookmark; anything else (empty, "x", "12a",
// " 12") is skipped rather than guessed at.
std::optional<std::int64_t> parseDecimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') ++begin;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

}  // namespace

AppSettings::AppSettings(Options options)
    : prefs_(std::move(options.prefs)),
      fontSize_(clampFontSize(options.fontSize.value_or(kDefaultFontSize))),
      themeMode_(options.themeMode.value_or(AppThemeMode::warmPaper)),
      showSanadInResults_(options.showSanadInResults.value_or(false)) {
  if (std::isnan(fontSize_)) fontSize_ = kDefaultFontSize;
  if (options.bookmarkedIds) {
    for (std::int64_t id : *options.bookmarkedIds) {
      if (bookmarkSet_.insert(id).second) bookmarks_.push_back(id);
    }
  }
}

std::unique_ptr<AppSettings> AppSettings::load() { return load(PreferencesStore::obtain()); }

std::unique_ptr<AppSettings> AppSettings::loadForStart() {
  return loadForStart(applicationSupportDirectory() / PreferencesStore::kFileName);
}

std::unique_ptr<AppSettings> AppSettings::loadForStart(const std::filesystem::path& file) {
  // A damaged file must not keep the reader out of his books: it goes aside with its name
  // telling when, nothing in it is lost, and the program runs on the defaults.
  std::string reason;
  try {
    return load(PreferencesStore::obtain(file));
  } catch (const PreferencesReadError& e) {
    reason = e.what();
  } catch (const PreferencesTypeError& e) {
    reason = e.what();
  }
  PreferencesStore::SetAside setAside = PreferencesStore::setAside(file, reason);
  auto settings = load(PreferencesStore::obtain(file));
  settings->setAside_ = std::move(setAside);
  return settings;
}

std::unique_ptr<AppSettings> AppSettings::load(std::shared_ptr<PreferencesStore> prefs) {
  if (!prefs) return std::make_unique<AppSettings>();
  Options options;
  options.fontSize = prefs->getDouble(kFontSizeKey).value_or(kDefaultFontSize);
  const std::int64_t position = std::clamp<std::int64_t>(prefs->getInt(kThemeModeKey).value_or(0), 0, 2);
  options.themeMode = static_cast<AppThemeMode>(position);
  options.showSanadInResults = prefs->getBool(kShowSanadKey).value_or(false);
  std::vector<std::int64_t> ids;
  for (const std::string& text : prefs->getStringList(kBookmarksKey).value_or(std::vector<std::string>{})) {
    if (auto id = parseDecimal(text)) ids.push_back(*id);
  }
  options.bookmarkedIds = std::move(ids);
  options.prefs = std::move(prefs);
  return std::make_unique<AppSettings>(std::move(options));
}

void AppSettings::setThemeMode(AppThemeMode mode) {
  if (mode == themeMode_) return;
  themeMode_ = mode;
  notifyListeners();
  persist([&] { prefs_->setInt(kThemeModeKey, static_cast<std::int64_t>(mode)); });
}

void AppSettings::cycleThemeMode() {
  setThemeMode(static_cast<AppThemeMode>((static_cast<int>(themeMode_) + 1) % 3));
}

void AppSettings::setShowSanadInResults(bool value) {
  if (value == showSanadInResults_) return;
  showSanadInResults_ = value;
  notifyListeners();
  persist([&] { prefs_->setBool(kShowSanadKey, value); });
}

void AppSettings::setFontSize(double size) {
  if (std::isnan(size)) return;
  const double clamped = clampFontSize(size);
  if (clamped == fontSize_) return;
  fontSize_ = clamped;
  notifyListeners();
  persist([&] { prefs_->setDouble(kFontSizeKey, clamped); });
}

void AppSettings::increaseFont() { setFontSize(fontSize_ + kFontStep); }

void AppSettings::decreaseFont() { setFontSize(fontSize_ - kFontStep); }

void AppSettings::toggleBookmark(std::int64_t id) {
  const bool adding = bookmarkSet_.count(id) == 0;
  if (adding) {
    bookmarkSet_.insert(id);
    bookmarks_.push_back(id);
  } else {
    bookmarkSet_.erase(id);
    bookmarks_.erase(std::find(bookmarks_.begin(), bookmarks_.end(), id));
  }
  notifyListeners();
  // The same toggle is applied to the list as stored now, so bookmarks that another running
  // instance added or removed meanwhile stay as it left them.
  persist([&] {
    prefs_->update(kBookmarksKey, [&](const std::optional<PreferenceValue>& stored) {
      std::vector<std::string> texts;
      if (stored) {
        if (const auto* list = std::get_if<std::vector<std::string>>(&*stored)) texts = *list;
      }
      std::vector<std::string> next;
      bool present = false;
      for (const std::string& text : texts) {
        if (parseDecimal(text) == id) {
          present = true;
          if (!adding) continue;
        }
        next.push_back(text);
      }
      if (adding && !present) next.push_back(std::to_string(id));
      return std::optional<PreferenceValue>(std::move(next));
    });
  });
}

void AppSettings::persist(const std::function<void()>& write) {
  if (!prefs_) return;
  try {
    write();
  } catch (const PreferencesWriteError&) {
    // What the screens show goes back to what the file holds, so nothing looks kept that
    // would be gone at the next start; the caller tells the user.
    takeStoredValues();
    throw;
  }
  takeStoredValues();
}

void AppSettings::takeStoredValues() {
  std::optional<double> fontSize;
  std::optional<AppThemeMode> themeMode;
  std::optional<bool> showSanad;
  std::vector<std::int64_t> ids;
  try {
    fontSize = clampFontSize(prefs_->getDouble(kFontSizeKey).value_or(kDefaultFontSize));
    themeMode = static_cast<AppThemeMode>(std::clamp<std::int64_t>(prefs_->getInt(kThemeModeKey).value_or(0), 0, 2));
    showSanad = prefs_->getBool(kShowSanadKey).value_or(false);
    for (const std::string& text : prefs_->getStringList(kBookmarksKey).value_or(std::vector<std::string>{})) {
      if (auto id = parseDecimal(text)) ids.push_back(*id);
    }
  } catch (const PreferencesTypeError&) {
    // Another instance stored a value of another type: keep what is shown.
    return;
  }
  std::vector<std::int64_t> unique;
  std::unordered_set<std::int64_t> set;
  for (std::int64_t id : ids) {
    if (set.insert(id).second) unique.push_back(id);
  }
  const bool changed = *fontSize != fontSize_ || *themeMode != themeMode_ || *showSanad != showSanadInResults_ ||
                       unique != bookmarks_;
  if (!changed) return;
  fontSize_ = *fontSize;
  themeMode_ = *themeMode;
  showSanadInResults_ = *showSanad;
  bookmarks_ = std::move(unique);
  bookmarkSet_ = std::move(set);
  notifyListeners();
}

AppSettings::ListenerId AppSettings::addListener(Listener listener) {
  const ListenerId id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void AppSettings::removeListener(ListenerId id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [id](const auto& entry) { return entry.first == id; }),
                   listeners_.end());
}

void AppSettings::notifyListeners() {
  // A listener may add or remove listeners (a page rebuilding itself); work on a snapshot and
  // skip the ones removed meanwhile.
  const auto snapshot = listeners_;
  for (const auto& [id, listener] : snapshot) {
    const bool stillRegistered = std::any_of(listeners_.begin(), listeners_.end(),
                                             [id = id](const auto& entry) { return entry.first == id; });
    if (stillRegistered && listener) listener();
  }
}

}  // namespace nurvel
