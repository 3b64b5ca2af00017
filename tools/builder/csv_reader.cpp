/*
 * Splits CSV text into records one character at a time, tracking whether it sits inside a quoted
 * field. `line_` counts every newline, even those inside quotes, so each record's `line` is where
 * it starts.
 */
#include "csv_reader.h"

namespace nurvel::builder {

bool CsvReader::next(CsvRecord& record, std::string& error) {
  record.fields.clear();
  error.clear();
  if (pos_ >= text_.size()) return false;
  record.line = line_;
  std::string field;
  bool inQuotes = false;
  bool quoted = false;       // the current field started with a quote
  bool afterClose = false;   // the closing quote of the current field has been seen
  // Keeps only the first problem found in a record; parsing still runs to the record's end and
  // returns true.
  auto fail = [&](const char* why) {
    if (error.empty()) error = why;
  };
  while (pos_ < text_.size()) {
    char c = text_[pos_++];
    if (inQuotes) {
      if (c == '"') {
        // Inside quotes `""` yields one quote; a lone quote closes the field.
        if (pos_ < text_.size() && text_[pos_] == '"') {
          field.push_back('"');
          ++pos_;
        } else {
          inQuotes = false;
          afterClose = true;
        }
      } else {
        if (c == '\n') ++line_;
        field.push_back(c);
      }
      continue;
    }
    if (c == ',') {
      record.fields.push_back(std::move(field));
      field.clear();
      quoted = afterClose = false;
      continue;
    }
    // Drops the CR of a CRLF pair so it ends the record like LF; a lone CR stays in the field.
    if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') continue;
    if (c == '\n') {
      ++line_;
      record.fields.push_back(std::move(field));
      return true;
    }
    if (c == '"') {
      // A quote opens quoting only as the first character of a field; `"a"b` and `a"b` both fail.
      if (field.empty() && !quoted) {
        inQuotes = quoted = true;
      } else {
        fail(afterClose ? "text after a closing quote" : "quote inside an unquoted field");
        field.push_back(c);
      }
      continue;
    }
    if (afterClose) fail("text after a closing quote");
    field.push_back(c);
  }
  // End of input also ends the last record when it has no final newline; the next call then
  // returns false.
  if (inQuotes) fail("quoted field not closed before the end of the file");
  record.fields.push_back(std::move(field));
  return true;
}

}  // namespace nurvel::builder
