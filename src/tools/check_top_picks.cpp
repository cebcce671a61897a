// The check of TOP_PICK.FIL: every line a record NAME,PERIOD,CORRECT,PERCENT the two listings
// show as it stands.
#include "pool/data/line_rules.hpp"
#include "pool/data/schedule_file.hpp"
#include "pool/data/scoring.hpp"
#include "pool/data/top_pick_list.hpp"
#include "text/decimal.hpp"
#include "tools/check_parts.hpp"

namespace qpool::tools::check_parts {

namespace {

// The tests run from left to right, so the value is taken only from one to three digits and cannot
// exceed 999. Signs and spaces are refused; "007" passes as 7, while "0100" fails on its length.
bool is_number_to(std::string_view field, int most) {
  return !field.empty() && field.size() <= 3 &&
         field.find_first_not_of("0123456789") == std::string_view::npos &&
         text::leading_decimal(field) <= most;
}

void check_record(const TopPickRecord& record, const std::string& name, std::size_t line,
                  Findings& findings) {
  if (record.name.size() > kNameWidth) {
    findings.add(name, line,
                 "the name has " + std::to_string(record.name.size()) +
                     " characters, more than 28, the most a player's name has");
  }
  // is_number_to sets no lower limit and lets "0" through, so the second test is what refuses
  // period 0.
  if (!is_number_to(record.period, kLastPeriod) || text::leading_decimal(record.period) < 1) {
    findings.add(name, line,
                 "the period " + shown(record.period) +
                     " is not a number 1 to 99: the listings show it as it stands");
  }
  if (!is_number_to(record.correct, kMostGames)) {
    findings.add(name, line,
                 "the correct count " + shown(record.correct) +
                     " is not a number 0 to 15: the listings show it as it stands");
  }
  if (!is_number_to(record.percent, 100)) {
    // Judged by the leading digits, even when other characters follow: "250x" counts as above 100,
    // "85x" does not.
    const bool above = text::leading_decimal(record.percent) > 100;
    findings.add(name, line,
                 "the percentage " + shown(record.percent) + " is not a number 0 to 100: " +
                     (above ? "the pickmaster list takes it for the best ever"
                            : "the listings show it as it stands"));
  }
}

}  // namespace

void check_top_pick_file(const PoolFacts& facts, Findings& findings) {
  // Reads on to the end of the file, past blank lines, as the records after the first one have to
  // be counted.
  ReadResult<TopPickList> list = TopPickList::open(facts.dir, TopPickEnd::FILE_END);
  if (!list) {
    if (list.error().kind == ReadError::Kind::MISSING) return;  // no top picks yet
    findings.whole(list.error().file.filename().string(),
                   "cannot be read: the top picks and the pickmasters end the call with a file "
                   "error");
    return;
  }
  const std::string name = list->path().filename().string();
  // Line numbers start at 1, so 0 in `blank` means that no blank line has been met.
  std::size_t blank = 0, records_after_blank = 0;
  Findings found;
  // A blank line comes back as an empty string, which is still a value; only the missing value
  // ends the loop.
  while (const std::optional<std::string> line = list->next_line()) {
    if (line->empty()) {
      // Only the first blank line is kept, since that is where the top-picks list ends.
      if (blank == 0) blank = list->line_number();
      continue;
    }
    const std::optional<TopPickRecord> record = parse_top_pick_record(*line);
    if (!record) {
      found.add(name, list->line_number(),
                "not a record NAME,PERIOD,CORRECT,PERCENT: the listings pass over it");
      continue;
    }
    if (blank != 0) ++records_after_blank;
    check_record(*record, name, list->line_number(), found);
  }
  if (records_after_blank > 0) {
    found.add(name, blank,
              "a blank line: the top-picks list ends here, so what follows (" +
                  counted(records_after_blank, "record") +
                  ") is never listed there; the pickmasters still count it");
  }
  append_in_file_order(found, findings);
}

}  // namespace qpool::tools::check_parts
