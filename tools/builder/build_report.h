#pragma once
// The builder's report: counts worth checking after every build, and every source record
// that was skipped, with its file and line, so that a bad source is visible instead of
// silently mangled.
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace nurvel::builder {

class BuildReport {
 public:
  explicit BuildReport(std::ostream& out) : out_(out) {}

  // A source record that was not used. `why` names the kind of fault (records are counted
  // by it); `detail` adds what is particular to this record. The first few records of each
  // kind are printed with their file and line.
  void skipped(const std::string& file, std::size_t line, const std::string& why, const std::string& detail = {});
  // A record that was used but needed a decision worth knowing about.
  void warning(const std::string& file, std::size_t line, const std::string& what, const std::string& detail = {});

  void count(const std::string& key, long long delta = 1) { counts_[key] += delta; }
  long long get(const std::string& key) const;

  // Prints a headed section line; used by the stages for their own tables.
  std::ostream& section(const std::string& title);
  std::ostream& out() { return out_; }

  std::size_t skippedCount() const { return skipped_; }
  // Prints the totals of skipped and warned records by reason.
  void printSummary();

 private:
  std::ostream& out_;
  std::map<std::string, long long> counts_;
  std::map<std::string, std::size_t> skipReasons_;
  std::map<std::string, std::size_t> warnReasons_;
  std::size_t skipped_ = 0;
};

}  // namespace nurvel::builder
