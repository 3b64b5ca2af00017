// Every text colour of the three themes against what lies behind it, by the WCAG 2 formula:
// the named colours come from each palette's own style sheet, the rules from the stylesheet
// files the program ships, and the colours drawn in code from the same theme functions the
// widgets use. AA asks for 4.5:1 for text (disabled controls and icons are exempt).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/colour.h"
#include "core/theme.h"
#include "data/models.h"
#include "ui/theme_css.h"
#include "ui/widgets/dictionary_entry_card.h"

namespace nurvel {
namespace {

constexpr double kAA = 4.5;

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<std::uint32_t> parseLiteral(const std::string& v) {
  std::smatch m;
  if (std::regex_match(v, m, std::regex(R"(#([0-9a-fA-F]{6}))")))
    return 0xFF000000u | static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
  if (std::regex_match(v, m, std::regex(R"(rgba\((\d+),\s*(\d+),\s*(\d+),\s*([0-9.]+)\))"))) {
    const auto a = static_cast<std::uint32_t>(std::stod(m[4]) * 255 + 0.5);
    return (a << 24) | (std::stoul(m[1]) << 16) | (std::stoul(m[2]) << 8) | std::stoul(m[3]);
  }
  return std::nullopt;
}

struct Palette {
  std::map<std::string, std::uint32_t> named;
  ColorScheme scheme;

  std::optional<std::uint32_t> eval(std::string v) const {
    v = std::regex_replace(v, std::regex(R"(^\s+|\s+$)"), "");
    std::smatch m;
    if (std::regex_match(v, m, std::regex(R"(@(\w+))"))) {
      auto it = named.find(m[1]);
      if (it == named.end()) return std::nullopt;
      return it->second;
    }
    if (std::regex_match(v, m, std::regex(R"(alpha\(\s*(@\w+)\s*,\s*([0-9.]+)\s*\))"))) {
      auto c = eval(m[1]);
      if (!c) return std::nullopt;
      return withOpacity(*c, std::stod(m[2]));
    }
    return parseLiteral(v);
  }
};

Palette paletteOf(AppThemeMode mode) {
  Palette p;
  const AppTheme theme = AppThemes::forMode(mode);
  p.scheme = theme.scheme;
  const std::string css = ui::buildThemeCss(theme);
  std::regex def(R"(@define-color (\w+) ([^;]+);)");
  for (auto it = std::sregex_iterator(css.begin(), css.end(), def); it != std::sregex_iterator(); ++it) {
    if (auto c = parseLiteral((*it)[2])) p.named[(*it)[1]] = *c;
  }
  return p;
}

struct Rule {
  std::string selector;
  std::string body;
};

std::vector<Rule> styleSheetRules() {
  std::vector<Rule> rules;
  for (const char* file : {"base.css", "reading.css", "isnad.css", "dictionary.css", "catalog.css"}) {
    std::string css = readFile(std::string(NURVEL_SOURCE_DIR) + "/app/ui/style/" + file);
    EXPECT_FALSE(css.empty()) << file;
    css = std::regex_replace(css, std::regex(R"(/\*[\s\S]*?\*/)"), "");
    std::regex rule(R"(([^{}]+)\{([^{}]*)\})");
    for (auto it = std::sregex_iterator(css.begin(), css.end(), rule); it != std::sregex_iterator(); ++it) {
      for (std::string sel : std::vector<std::string>{(*it)[1]}) {
        // One rule per selector of a list.
        std::stringstream list(sel);
        std::string one;
        while (std::getline(list, one, ',')) {
          one = std::regex_replace(one, std::regex(R"(^\s+|\s+$)"), "");
          if (!one.empty()) rules.push_back({one, (*it)[2]});
        }
      }
    }
  }
  return rules;
}

std::optional<std::string> declaration(const std::string& body, const std::string& property) {
  std::smatch m;
  if (std::regex_search(body, m, std::regex("(^|[;\\s])" + property + R"(\s*:\s*([^;]+))"))) return m[2].str();
  return std::nullopt;
}

struct Row {
  std::string theme, what;
  std::uint32_t fg, bg;
  double ratio;
};

std::string hex(std::uint32_t c) { return cssColor(c | 0xFF000000u); }

TEST(Contrast, EveryTextMeetsAAInEveryTheme) {
  const std::vector<Rule> rules = styleSheetRules();
  ASSERT_GT(rules.size(), 100u);
  std::vector<Row> rows;
  const std::pair<AppThemeMode, const char*> modes[] = {
      {AppThemeMode::warmPaper, "warmPaper"}, {AppThemeMode::light, "light"}, {AppThemeMode::dark, "dark"}};
  for (const auto& [mode, modeName] : modes) {
    const Palette p = paletteOf(mode);
    const ColorScheme& s = p.scheme;
    const std::vector<std::pair<const char*, std::uint32_t>> pages = {
        {"surface", s.surface}, {"page background", s.background}, {"raised panel", s.surfaceContainerHighest}};
    auto add = [&](const std::string& what, std::uint32_t fg, std::uint32_t bg) {
      rows.push_back({modeName, what, composite(fg, bg), bg, contrastRatio(fg, bg)});
    };

    // The style sheets: each text colour on its own rule's background, or its parent rule's
    // ("X label" on "X"), or else on each surface a text can sit on.
    for (const Rule& r : rules) {
      const auto colour = declaration(r.body, "color");
      if (!colour || r.selector.find(":disabled") != std::string::npos) continue;
      // Icons are pictures, not text.
      if (std::regex_search(r.selector, std::regex(R"((^|\s|\.)image\b|-icon\b|^spinner|icon\b|chevron)"))) continue;
      const auto fg = p.eval(*colour);
      ASSERT_TRUE(fg) << r.selector << ": cannot evaluate " << *colour;
      std::optional<std::string> bgExpr = declaration(r.body, "background-color");
      if (!bgExpr) {
        // "X label" sits on "X"; "label.X" is styled by ".X" as well.
        std::string parent;
        const auto space = r.selector.rfind(' ');
        if (space != std::string::npos) parent = r.selector.substr(0, space);
        else if (r.selector.rfind("label.", 0) == 0) parent = r.selector.substr(5);
        for (const Rule& q : rules)
          if (!parent.empty() && q.selector == parent)
            if (auto b = declaration(q.body, "background-color")) bgExpr = b;
      }
      std::optional<std::uint32_t> bg = bgExpr ? p.eval(*bgExpr) : std::nullopt;
      if (bgExpr && *bgExpr != "transparent" && !bg && bgExpr->find("shade(") == std::string::npos)
        ADD_FAILURE() << r.selector << ": cannot evaluate background " << *bgExpr;
      if (bg && ((*bg >> 24) & 0xFF) != 0) {
        for (const auto& [pageName, page] : pages)
          add(r.selector + " on its own fill over the " + pageName, *fg, composite(*bg, page));
      } else {
        for (const auto& [pageName, page] : pages) add(r.selector + " on the " + pageName, *fg, page);
      }
    }

    // Colours the widgets draw in code.
    add("matn highlight (bold on the secondary tint)", s.onSurface, composite(withOpacity(s.secondary, 0.28), s.surface));
    for (const char* slug : {"bukhari", "muslim", "riyad", "abudawud", "tirmidhi", "nasai", "ibnmajah", "malik"})
      add(std::string("reference chip ") + slug, collectionChipTextColor(slug, s), collectionChipFill(slug, s));
    for (const char* grade : {"sahih", "hasan", "daif", "mawdu", "other"})
      add(std::string("verdict ") + grade, verdictTextColor(grade, s), verdictFill(grade, s));
    for (const char* tier : {"prophet", "compiler", "sahabi", "thiqah", "saduq", "weak", "unresolved", ""}) {
      const std::string label = gradeTierLabelAr(tier);
      add("grade badge " + label, tierBadgeTextColor(tier, s), tierBadgeFill(tier, s));
      add("grade badge in the tree " + label, tierBadgeTextColor(tier, s.surface, s.onSurface), tierBadgeFill(tier, s));
    }
    for (const char* slug : {"nihaya", "mughith"})
      add(std::string("lexicon badge ") + slug, ui::DictionaryEntryCard::badgeTextColor(slug, s),
          composite(p.eval(std::string("nihaya") == slug ? "rgba(27,94,74,0.12)" : "rgba(107,76,30,0.12)").value(), s.surface));
  }

  // The table, worst first, for whoever changes a colour.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.ratio < b.ratio; });
  int failing = 0;
  for (const Row& r : rows) {
    if (r.ratio < kAA) ++failing;
    if (r.ratio < kAA || &r - rows.data() < 12)
      std::printf("%-5.2f %s  %-9s %s on %s  %s\n", r.ratio, r.ratio < kAA ? "FAIL" : "ok  ", r.theme.c_str(),
                  hex(r.fg).c_str(), hex(r.bg).c_str(), r.what.c_str());
  }
  std::printf("%zu text/background pairs checked\n", rows.size());
  EXPECT_EQ(failing, 0);
}

// The arithmetic itself, on the values WCAG gives.
TEST(Contrast, FormulaMatchesTheReferenceValues) {
  EXPECT_NEAR(contrastRatio(0xFF000000, 0xFFFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(0xFFFFFFFF, 0xFFFFFFFF), 1.0, 1e-9);
  EXPECT_NEAR(contrastRatio(0xFF777777, 0xFFFFFFFF), 4.48, 0.01);
  // Half-transparent black over white is the grey halfway (to the rounding of one step).
  EXPECT_NEAR(contrastRatio(0x80000000, 0xFFFFFFFF), contrastRatio(0xFF808080, 0xFFFFFFFF), 0.1);
  // Moving towards the text colour stops as soon as the minimum is reached.
  const std::uint32_t moved = withContrast(0xFFD97706, 0xFFFFFFFF, 0xFF000000);
  EXPECT_GE(contrastRatio(moved, 0xFFFFFFFF), 4.5);
  EXPECT_LT(contrastRatio(moved, 0xFFFFFFFF), 5.5);
  EXPECT_EQ(withContrast(0xFF000000, 0xFFFFFFFF, 0xFF000000), 0xFF000000u);
}

}  // namespace
}  // namespace nurvel
