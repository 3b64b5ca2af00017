/*
 * Collects build diagnostics on one output stream. skipped and warning count every record but
 * print only the first few per reason, count and get keep named tallies that other stages fill and
 * read, and printSummary closes with full totals per reason.
 */
#include "build_report.h"

namespace nurvel::builder {
namespace {
// Enough lines to locate a pattern of faults without drowning the report.
constexpr std::size_t kDetailLinesPerReason = 8;
}  // namespace

void BuildReport::skipped(const std::string& file, std::size_t line, const std::string& why,
                          const std::string& detail) {
  ++skipped_;
  // The per-reason counter rises on every call, even past the limit, so the summary gets full
  // totals. Twenty records with one reason print eight lines, and the summary shows "skipped 20 x"
  // that reason.
  if (++skipReasons_[why] <= kDetailLinesPerReason)
    out_ << "  skipped " << file << ':' << line << ": " << why << (detail.empty() ? "" : " (" + detail + ")") << '\n';
}

void BuildReport::warning(const std::string& file, std::size_t line, const std::string& what,
                          const std::string& detail) {
  if (++warnReasons_[what] <= kDetailLinesPerReason)
    out_ << "  note " << file << ':' << line << ": " << what << (detail.empty() ? "" : " (" + detail + ")") << '\n';
}

// find is used instead of operator[], so an unknown key reads as 0 and is not added.
long long BuildReport::get(const std::string& key) const {
  auto it = counts_.find(key);
  return it == counts_.end() ? 0 : it->second;
}

std::ostream& BuildReport::section(const std::string& title) {
  out_ << "\n== " << title << " ==\n";
  return out_;
}

void BuildReport::printSummary() {
  section("Skipped and noted records");
  if (skipReasons_.empty() && warnReasons_.empty()) out_ << "  none\n";
  for (const auto& [why, n] : skipReasons_) out_ << "  skipped " << n << " x " << why << '\n';
  for (const auto& [what, n] : warnReasons_) out_ << "  noted " << n << " x " << what << '\n';
}

}  // namespace nurvel::builder
