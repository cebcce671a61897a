#include "tools/check.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <system_error>

#include "disk/files.hpp"
#include "pool/data/line_rules.hpp"
#include "pool/data/pool_config_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/data/schedule_file.hpp"
#include "pool/data/scoring.hpp"
#include "text/decimal.hpp"
#include "tools/check_parts.hpp"
#include "tools/subcommand.hpp"

namespace qpool::tools {

namespace check_parts {

namespace {

std::string hex_byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

bool is_status_letter(char letter) {
  return letter == static_cast<char>(PoolStatus::OPEN) ||
         letter == static_cast<char>(PoolStatus::AWAITING_RESULTS) ||
         letter == static_cast<char>(PoolStatus::LOCKED) ||
         letter == static_cast<char>(PoolStatus::COMPLETE);
}

// Blanks after a letter are nothing; anything else after it is never read.
bool more_than_a_letter(std::string_view line) {
  return line.size() > 1 && line.find_last_not_of(" \t") > 0;
}

void check_status(const std::string& file, const PoolConfig& config, Findings& findings) {
  const std::string_view status = pool_io::without_line_end(config.status_line);
  if (!status.empty() && is_status_letter(status[0])) {
    if (!more_than_a_letter(status)) return;
    findings.add(file, 1,
                 "the status " + shown(status) + " holds more than its letter: the door reads " +
                     "only the " + std::string(1, status[0]));
    return;
  }
  findings.add(file, 1,
               (status.empty() ? std::string("no status letter")
                               : "the status " + shown(status) + " is not U, W, L or C") +
                   ": the door takes the pool for open, as under U");
}

void check_period(const std::string& file, const PoolConfig& config, Findings& findings) {
  const std::string_view text = pool_io::without_line_end(config.period_text);
  const int period = config.current_period;
  if (period < 1) {
    findings.add(file, 2,
                 "the period " + shown(text) + " is not a number 1 to 99: the door takes period 0");
  } else if (period > kLastPeriod) {
    findings.add(file, 2,
                 "the period " + shown(text) +
                     " is past 99, the last a season may have: a results update ends the season");
  } else if (text.find_first_not_of("0123456789") != std::string_view::npos) {
    findings.add(file, 2,
                 "the period " + shown(text) + " holds more than digits: the door takes period " +
                     std::to_string(period));
  }
}

// Under U (or any letter the door takes for open) and W the current period's schedule is loaded.
void check_current_schedule(const PoolFacts& facts, const std::string& file, Findings& findings) {
  const auto period = facts.current_period();
  const char status = facts.status_letter();
  if (!period || status == 'L' || status == 'C') return;
  if (has_schedule(facts.dir, *period)) return;
  const std::string schedule = schedule_file_name(*period);
  findings.add(file, 2,
               "period " + std::to_string(*period) + " has no schedule (" + schedule + "): " +
                   (status == 'W' ? "the updater's call ends with a file error before any "
                                    "result is entered"
                                  : "make selections ends every call with a file error"));
}

void check_updater(const std::string& file, const PoolConfig& config, Findings& findings) {
  const std::string_view name = trimmed_name(config.updater_line);
  if (name.empty()) {
    findings.add(file, 3,
                 "no updater is named: nobody can enter the results, and under W every caller is "
                 "turned away");
  } else if (name.size() > kUpdaterWidth) {
    findings.add(file, 3,
                 "the updater's name has " + std::to_string(name.size()) +
                     " characters, more than 33: no caller's name from the BBS is that long, so "
                     "nobody can enter the results");
  }
}

// The sport letter names the sport in every heading; without one they say POOL DOOR.
void check_sport(const std::string& file, const PoolConfig& config, Findings& findings) {
  const std::string_view sport = pool_io::without_line_end(config.sport_line);
  if (sport.find_first_not_of(" \t") != std::string_view::npos) return;
  findings.add(file, 4,
               "no sport letter (F, B or H): every heading of the door says POOL DOOR in place "
               "of the sport");
}

}  // namespace

std::optional<int> PoolFacts::current_period() const {
  if (!config || config->current_period < 1 || config->current_period > kLastPeriod) {
    return std::nullopt;
  }
  return config->current_period;
}

std::string shown(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      out += "\\x" + hex_byte(byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::optional<std::string> control_character(std::string_view text, std::size_t first_column) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      return hex_byte(byte) + "h at column " + std::to_string(first_column + i);
    }
  }
  return std::nullopt;
}

std::string counted(std::size_t count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? "" : "s");
}

void append_in_file_order(Findings& from, Findings& to) {
  std::vector<Finding> list = from.take();
  std::stable_sort(list.begin(), list.end(), [](const Finding& a, const Finding& b) {
    const int first = text::leading_decimal(a.file), second = text::leading_decimal(b.file);
    return first != second ? first < second : a.line < b.line;
  });
  for (Finding& finding : list)
    to.add(std::move(finding.file), finding.line, std::move(finding.message));
}

void check_pool_config(PoolFacts& facts, Findings& findings) {
  const std::string file = pool_io::pool_path(facts.dir, kPoolConfigName).filename().string();
  ReadResult<PoolConfig> read = read_pool_config(facts.dir);
  if (!read && read.error().kind == ReadError::Kind::MISSING) {
    findings.whole("POOL.CFG",
                   "missing: every call ends at once with \"Cannot find POOL.CFG - Program "
                   "Aborting\"");
    return;
  }
  if (!read) {
    findings.whole(file, "cannot be read: every call ends with a file error");
    return;
  }
  facts.config = std::move(*read);
  check_status(file, *facts.config, findings);
  check_period(file, *facts.config, findings);
  check_current_schedule(facts, file, findings);
  check_updater(file, *facts.config, findings);
  check_sport(file, *facts.config, findings);
}

// A save of a player's picks that did not finish leaves its copy of the player file behind.
void check_left_files(const PoolFacts& facts, Findings& findings) {
  const auto hold = disk::find_any_case(facts.dir, "HOLD.FIL");
  if (!hold) return;
  findings.whole(hold->filename().string(),
                 "left by a save of a player's picks that did not finish: the door never reads "
                 "it, yet it may hold that player's only copy (put it back as the player file "
                 "it belongs to, or remove it)");
}

}  // namespace check_parts

std::vector<Finding> check_pool(const std::filesystem::path& dir) {
  check_parts::PoolFacts facts{dir, std::nullopt, {}};
  check_parts::Findings findings;
  check_parts::check_pool_config(facts, findings);
  check_parts::check_schedules(facts, findings);
  check_parts::check_player_files(facts, findings);
  check_parts::check_win_file(facts, findings);
  check_parts::check_top_pick_file(facts, findings);
  check_parts::check_left_files(facts, findings);
  return findings.take();
}

std::string finding_line(const std::filesystem::path& dir, const Finding& finding) {
  std::string text = (dir / finding.file).lexically_normal().string();
  if (finding.line != 0) text += ":" + std::to_string(finding.line);
  return text + ": " + finding.message;
}

int check_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  static constexpr Subcommand kCheck{"check", kCheckArguments, "", nullptr};
  const Arguments split = split_arguments(args);
  for (const std::string& option : split.options) {
    if (option == "--help" || option == "-h") {
      out << usage_line(kCheck) << "\n";
      return kExitDone;
    }
  }
  if (!split.options.empty() || split.words.size() > 1) {
    err << usage_line(kCheck) << "\n";
    return kExitUsage;
  }
  const std::filesystem::path dir = split.words.empty() ? "." : split.words[0];
  std::error_code ec;
  std::filesystem::directory_iterator listing(dir, ec);
  if (ec) {
    err << "qpoolctl check: cannot read the pool's folder " << dir.string() << ": " << ec.message()
        << "\n";
    return kExitUsage;
  }
  const std::vector<Finding> findings = check_pool(dir);
  for (const Finding& finding : findings) out << finding_line(dir, finding) << "\n";
  return findings.empty() ? kExitDone : kExitFindings;
}

}  // namespace qpool::tools
