#include "core/app_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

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
  if (prefs_) prefs_->setInt(kThemeModeKey, static_cast<std::int64_t>(mode));
}

void AppSettings::cycleThemeMode() {
  setThemeMode(static_cast<AppThemeMode>((static_cast<int>(themeMode_) + 1) % 3));
}

void AppSettings::setShowSanadInResults(bool value) {
  if (value == showSanadInResults_) return;
  showSanadInResults_ = value;
  notifyListeners();
  if (prefs_) prefs_->setBool(kShowSanadKey, value);
}

void AppSettings::setFontSize(double size) {
  if (std::isnan(size)) return;
  const double clamped = clampFontSize(size);
  if (clamped == fontSize_) return;
  fontSize_ = clamped;
  notifyListeners();
  if (prefs_) prefs_->setDouble(kFontSizeKey, clamped);
}

void AppSettings::increaseFont() { setFontSize(fontSize_ + kFontStep); }

void AppSettings::decreaseFont() { setFontSize(fontSize_ - kFontStep); }

void AppSettings::toggleBookmark(std::int64_t id) {
  if (bookmarkSet_.erase(id) != 0) {
    bookmarks_.erase(std::find(bookmarks_.begin(), bookmarks_.end(), id));
  } else {
    bookmarkSet_.insert(id);
    bookmarks_.push_back(id);
  }
  notifyListeners();
  if (prefs_) {
    std::vector<std::string> texts;
    texts.reserve(bookmarks_.size());
    for (std::int64_t bookmark : bookmarks_) texts.push_back(std::to_string(bookmark));
    prefs_->setStringList(kBookmarksKey, texts);
  }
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
