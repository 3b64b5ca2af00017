/*
 * Implements the catalog rules that involve no widgets, using GLib string helpers. It provides a
 * filter that matches Arabic text through normalizeArabic and Latin text through lower-casing and
 * accent folding. It also provides formatters that turn catalog records into label and pill texts.
 * CatalogFilter prepares each book's searchable text once, storing it at the same index as the
 * book, so passes() only runs substring searches on each keystroke.
 */
#include "ui/screens/catalog_model.h"

#include <cmath>
#include <cstdio>

#include <glib.h>

#include "core/arabic_norm.h"
#include "data/models.h"
#include "ui/screens/dictionary_model.h"

namespace nurvel::ui {
namespace {

std::string lowerCase(const std::string& text) {
  // If g_utf8_strdown gives null, the input is returned unchanged; otherwise its copy is freed
  // after use.
  gchar* lowered = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string out = lowered ? lowered : text;
  g_free(lowered);
  return out;
}

// Lower case without accents, for matching a Latin filter text against the transliterated
// titles: "bukhari" finds "Bukhârî", "jami" finds "Jāmiʿ".
std::string foldLatin(const std::string& text) {
  const std::string lowered = lowerCase(text);
  // NFD splits an accented letter into its base letter and a combining mark (â becomes a plus a
  // combining circumflex), so dropping the marks below leaves the plain letter. If normalization
  // fails, the lowered text is used as it is.
  gchar* decomposed = g_utf8_normalize(lowered.c_str(), static_cast<gssize>(lowered.size()), G_NORMALIZE_NFD);
  if (!decomposed) return lowered;
  std::string out;
  for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const GUnicodeType type = g_unichar_type(c);
    if (type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK)
      continue;
    if (c >= 0x02BB && c <= 0x02BF) continue;  // ʻ ʼ ʽ ʾ ʿ of transliterations
    // Six bytes is the most g_unichar_to_utf8 writes; only the returned length is appended,
    // because the buffer is not null-terminated.
    char buf[6];
    out.append(buf, g_unichar_to_utf8(c, buf));
  }
  g_free(decomposed);
  return out;
}

bool hasLetterOrDigit(const std::string& text) {
  // Invalid UTF-8 counts as having no letters, so passes() lets every book through for it.
  if (!g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) return false;
  for (const gchar* p = text.c_str(); *p; p = g_utf8_next_char(p)) {
    if (g_unichar_isalnum(g_utf8_get_char(p))) return true;
  }
  return false;
}

bool anyContains(const std::vector<std::string>& values, const std::string& needle) {
  for (const auto& v : values) {
    if (v.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

const std::vector<CatalogCategoryChoice>& catalogCategoryChoices() {
  // Built once, on first use. CatalogScreen indexes its chips by position in this vector, so this
  // order is the chip order.
  static const std::vector<CatalogCategoryChoice> kChoices{
      {std::nullopt, "الكل"},
      {"hadith_collection", "متون الحديث"},
      {"sharh", "الشروح"},
      {"sira", "السيرة والشمائل"},
      {"translation", "التراجم"},
      {"rijal", "علم الرجال"},
  };
  return kChoices;
}

CatalogFilter::CatalogFilter(const CatalogData& data) : data_(data) {
  // prepared_[i] belongs to data.books[i]; data is held by reference and must outlive the filter.
  prepared_.reserve(data.books.size());
  for (const auto& book : data.books) {
    Prepared p;
    // The trailing space keeps the summary's last word from running into the first localized
    // title; the titles are joined by single spaces.
    std::string text = book.titleAr + " " + book.author.nameAr + " " + book.summaryAr + " ";
    bool first = true;
    for (const auto& [key, value] : book.titleLocalized) {
      if (!first) text += " ";
      text += value;
      first = false;
      // Each localized title is also kept on its own in two forms, one for each of the Latin
      // matching paths in passes().
      p.localizedLower.push_back(lowerCase(value));
      p.localizedFolded.push_back(foldLatin(value));
    }
    p.haystack = normalizeArabic(text);
    prepared_.push_back(std::move(p));
  }
}

bool CatalogFilter::passes(std::size_t index, const std::optional<std::string>& category,
                           const std::string& filterText) const {
  const CatalogBook& book = data_.books[index];
  const Prepared& p = prepared_[index];
  // The category is checked before any text work; with no category, every book passes this check.
  if (category && book.category != *category) return false;
  const std::string trimmed = DictionaryModel::trim(filterText);
  // A text of spaces alone filters nothing.
  if (trimmed.empty()) return true;
  const std::string q = normalizeArabic(filterText);
  if (q.empty()) {
    // No Arabic letter or digit: a Latin text is looked for in the localized titles, without
    // case or accents; a text of punctuation or diacritics alone filters nothing.
    if (!hasLetterOrDigit(trimmed)) return true;
    // Example: the text BUKHARI folds to bukhari, which is found in a title folded from Bukhârî.
    return anyContains(p.localizedFolded, foldLatin(trimmed));
  }
  if (p.haystack.find(q) != std::string::npos) return true;
  // When the text contains Arabic, a miss in the haystack still checks the localized titles,
  // lower-cased but not folded.
  return anyContains(p.localizedLower, lowerCase(trimmed));
}

std::vector<std::size_t> CatalogFilter::visibleBooks(const std::optional<std::string>& category,
                                                     const std::string& filterText) const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < data_.books.size(); ++i) {
    if (passes(i, category, filterText)) out.push_back(i);
  }
  return out;
}

std::optional<std::string> catalogLocalizedTitle(const CatalogBook& book) {
  const std::string* fr = nullptr;
  const std::string* en = nullptr;
  for (const auto& [key, value] : book.titleLocalized) {
    // Only the first fr entry and the first en entry count, and fr wins; an empty chosen title
    // gives nullopt.
    if (key == "fr" && !fr) fr = &value;
    if (key == "en" && !en) en = &value;
  }
  const std::string* chosen = fr ? fr : en;
  if (!chosen || chosen->empty()) return std::nullopt;
  return *chosen;
}

std::string catalogPriceNoDecimals(double price) {
  // std::round rounds halves away from zero, as the price rule asks (12.5 gives 13).
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::round(price));
  std::string out = buf;
  // A small negative price rounds to negative zero, which %.0f prints as -0; -0.3 would otherwise
  // show as -0.
  return out == "-0" ? "0" : out;
}

std::string catalogPriceText(const CatalogBook& book) {
  for (const auto& edition : book.editions) {
    // The first edition that has a price decides the text; with no priced edition, the fallback
    // label is returned.
    if (edition.indicativePrice) {
      return "≈ " + catalogPriceNoDecimals(*edition.indicativePrice) + " " + book.editions.front().currency;
    }
  }
  return "حسب الطبعة";
}

std::vector<std::string> catalogBookPills(const CatalogBook& book) {
  // Four pills, always in this order: category, language, edition count and estimated price.
  return {catalogCategoryLabelAr(book.category), catalogLanguageLabelAr(book.language),
          std::to_string(book.editions.size()) + " طبعة", "السعر التقديري: " + catalogPriceText(book)};
}

std::optional<std::string> catalogDeathLine(const CatalogAuthor& author) {
  // No line without a Hijri year; the Gregorian year is only ever added after it, as a second part
  // after a slash.
  if (!author.deathHijri) return std::nullopt;
  std::string line = "الوفاة: " + std::to_string(*author.deathHijri) + " هـ";
  if (author.deathGregorian) line += " / " + std::to_string(*author.deathGregorian) + " م";
  return line;
}

std::vector<std::string> catalogEditionPills(const CatalogEdition& edition) {
  // The volume count always comes first; year, ISBN and price follow only when present, in that
  // order.
  std::vector<std::string> pills{"المجلدات: " + std::to_string(edition.volumes)};
  if (edition.year) pills.push_back("السنة: " + std::to_string(*edition.year));
  if (edition.isbn) pills.push_back("ISBN: " + *edition.isbn);
  if (edition.indicativePrice) {
    pills.push_back("السعر التقديري: " + catalogPriceNoDecimals(*edition.indicativePrice) + " " + edition.currency);
  }
  return pills;
}

std::string catalogDistributorLabel(const CatalogDistributor& distributor) {
  return distributor.name + " (" + distributor.region + ")";
}

std::vector<std::string> catalogLocalizedLines(const CatalogBook& book) {
  std::vector<std::string> lines;
  for (const auto& [key, value] : book.titleLocalized) {
    // The key is upper-cased, so the pair fr and its text gives a line starting with FR and a
    // colon; if g_utf8_strup gives null, the key is used as it is.
    gchar* upper = g_utf8_strup(key.c_str(), static_cast<gssize>(key.size()));
    lines.push_back(std::string(upper ? upper : key.c_str()) + ": " + value);
    g_free(upper);
  }
  return lines;
}

bool isOpenableWebAddress(const std::string& url) {
  // g_uri_parse accepts only absolute URIs, so a bare host or a relative path fails here. The
  // scheme is compared without case, so an upper-case HTTPS passes; a mail scheme or an empty host
  // fails.
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  const bool ok = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) &&
                  host && *host;
  g_uri_unref(uri);
  return ok;
}

}  // namespace nurvel::ui
