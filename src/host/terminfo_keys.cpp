/*
 * Builds the table that maps terminal key strings to BIOS keys by asking terminfo for each
 * capability listed below. Both functions read through ncurses' global cur_term, so the overload
 * that takes a type switches that global for a while and then puts it back.
 */
#include "host/terminfo_keys.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <utility>

#include "pc/bios_keys.hpp"

namespace qpool::host {

namespace bios = pc::bios_keys;

namespace {

// terminfo's names of the keys, with their BIOS values.
constexpr std::pair<const char*, std::uint16_t> kCapabilities[] = {
    {"kf1", bios::kF1},      {"kf2", bios::kF2},        {"kf3", bios::kF3},
    {"kf4", bios::kF4},      {"kf5", bios::kF5},        {"kf6", bios::kF6},
    {"kf7", bios::kF7},      {"kf8", bios::kF8},        {"kf9", bios::kF9},
    {"kf10", bios::kF10},    {"kf11", bios::kF11},      {"kf12", bios::kF12},
    {"kcuu1", bios::kUp},    {"kcud1", bios::kDown},    {"kcub1", bios::kLeft},
    {"kcuf1", bios::kRight}, {"khome", bios::kHome},    {"kend", bios::kEnd},
    {"kpp", bios::kPgUp},    {"knp", bios::kPgDn},      {"kich1", bios::kIns},
    {"kdch1", bios::kDel},   {"kcbt", bios::kShiftTab}, {"kent", bios::kEnter},
};

}  // namespace

std::vector<KeyDecoder::KeyString> terminfo_key_strings() {
  std::vector<KeyDecoder::KeyString> keys;
  if (cur_term == nullptr) return keys;
  for (const auto& [name, key] : kCapabilities) {
    const char* value = tigetstr(name);
    // tigetstr answers null for an absent capability and -1 for a name that is not a string
    // capability; neither may be dereferenced.
    if (value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0') {
      keys.push_back({value, key});
    }
  }
  return keys;
}

std::vector<KeyDecoder::KeyString> terminfo_key_strings(const char* term_type) {
  // setupterm replaces cur_term, so the current one, possibly null, is kept for the end.
  TERMINAL* const driven = cur_term;
  std::vector<KeyDecoder::KeyString> keys;
  // With somewhere to store the error, setupterm returns on failure instead of ending the process.
  int error = 0;
  // Only the database entry is wanted; ncurses asks the descriptor no more than its size.
  if (setupterm(term_type, STDERR_FILENO, &error) == OK) {
    keys = terminfo_key_strings();
    // Freed only after the lookup, which reads from it.
    del_curterm(cur_term);
  }
  set_curterm(driven);
  return keys;
}

}  // namespace qpool::host
