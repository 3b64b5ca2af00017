#pragma once
// A small RFC 4180 reader: comma separated, fields optionally quoted with '"', a doubled
// quote inside a quoted field stands for one quote, quoted fields may hold commas and line
// breaks, records end with LF or CRLF. The hadith corpus relies on all of these (its texts
// contain commas, quotes and newlines), so a line-splitting reader would corrupt it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nurvel::builder {

struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;  // 1-based line where the record starts
};

class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  // Reads the next record. Returns false at the end of the input. A malformed record
  // (a quote inside an unquoted field, text after a closing quote, a quoted field that
  // never closes) sets `error` to a description; the reader then skips to the next line
  // break outside quotes so one bad record does not swallow the rest of the file.
  bool next(CsvRecord& record, std::string& error);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace nurvel::builder
