#include "host/terminal_caps.hpp"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <stdexcept>

#include "host/terminfo_keys.hpp"

namespace qpool::host {

namespace {

// The length of the padding mark "$<" delay [".digit"] ["*"] ["/"] ">" at `at`, else 0.
std::size_t padding_at(std::string_view cap, std::size_t at) {
  if (!cap.substr(at).starts_with("$<")) return 0;
  std::size_t end = at + 2;
  const auto digits = [&] {
    const std::size_t from = end;
    while (end < cap.size() && cap[end] >= '0' && cap[end] <= '9') ++end;
    return end > from;
  };
  if (!digits()) return 0;
  if (end < cap.size() && cap[end] == '.') {
    ++end;
    digits();
  }
  while (end < cap.size() && (cap[end] == '*' || cap[end] == '/')) ++end;
  return end < cap.size() && cap[end] == '>' ? end + 1 - at : 0;
}

// Capabilities are read from the database, never put out by tputs, so their padding is left out:
// a terminal today needs no delay, and the mark written as it stands shows as text.
std::string string_cap(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return without_padding(value);
}

// A capability with its parameters put in; tparm wants them all, the unused ones as 0.
std::string with_params(const std::string& cap, long a, long b = 0) {
  if (cap.empty()) return {};
  const char* value = tparm(cap.c_str(), a, b, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  return value == nullptr ? std::string() : std::string(value);
}

// The terminal's colour number of a PC colour index (0 black, 1 blue, ... 7 light grey; +8 the
// bright ones): terminals number red 1 and blue 4, the PC the other way round.
int terminal_colour(int pc) {
  static constexpr int kBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kBase[pc & 7] + (pc & 8);
}

TerminalCaps::Colours colours_of_terminal() {
  const int colours = tigetnum("colors");
  const int pairs = tigetnum("pairs");
  if (string_cap("setaf").empty() || string_cap("setab").empty())
    return TerminalCaps::Colours::kMono;
  if (colours >= 16 && pairs >= 16 * 8) return TerminalCaps::Colours::kSixteen;
  if (colours >= 8 && pairs >= 8 * 8) return TerminalCaps::Colours::kEight;
  return TerminalCaps::Colours::kMono;
}

// Blink from bit 7; bold for the bright colours where the terminal has only eight; reverse for a
// coloured background on a terminal without colours.
std::string attribute_change(TerminalCaps::Colours colours, std::uint8_t attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string out = string_cap("sgr0");
  if (colours != TerminalCaps::Colours::kSixteen && (fg & 8)) out += string_cap("bold");
  if (colours == TerminalCaps::Colours::kMono && bg != 0) out += string_cap("rev");
  if (attr & 0x80) out += string_cap("blink");
  if (colours == TerminalCaps::Colours::kMono || (attr & 0x7F) == 0x07) return out;
  const int shown_fg = colours == TerminalCaps::Colours::kSixteen ? fg : fg & 7;
  return out + with_params(string_cap("setaf"), terminal_colour(shown_fg)) +
         with_params(string_cap("setab"), terminal_colour(bg));
}

TerminalCaps read_caps() {
  TerminalCaps caps;
  const std::string cup = string_cap("cup");
  for (int row = 0; row < ScreenFrame::kRows; ++row) {
    for (int col = 0; col < ScreenFrame::kCols; ++col) {
      caps.cup[static_cast<std::size_t>(row * ScreenFrame::kCols + col)] =
          with_params(cup, row, col);
    }
  }
  caps.colours = colours_of_terminal();
  for (int attr = 0; attr < 256; ++attr) {
    caps.attribute[static_cast<std::size_t>(attr)] =
        attribute_change(caps.colours, static_cast<std::uint8_t>(attr));
  }
  if (caps.colours != TerminalCaps::Colours::kMono) {
    for (int pc = 0; pc < 16; ++pc) {
      const int shown = caps.colours == TerminalCaps::Colours::kSixteen ? pc : pc & 7;
      caps.foreground[static_cast<std::size_t>(pc)] =
          with_params(string_cap("setaf"), terminal_colour(shown));
    }
    for (int pc = 0; pc < 8; ++pc) {
      caps.background[static_cast<std::size_t>(pc)] =
          with_params(string_cap("setab"), terminal_colour(pc));
    }
  }
  caps.normal = string_cap("sgr0");
  caps.clear = string_cap("clear");
  caps.ring = string_cap("bel");
  if (caps.ring.empty()) caps.ring = "\a";
  caps.enter = string_cap("smcup") + string_cap("smkx") + string_cap("cnorm");
  caps.leave = caps.normal + string_cap("cnorm") + string_cap("rmkx") + string_cap("rmcup");
  caps.scrolls_at_last_cell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  caps.keys = terminfo_key_strings();
  return caps;
}

// What an attribute shows beside its two colours: blink, and bold for the bright colours where
// the terminal has only eight; light grey on black is drawn in the terminal's own colours.
int modes_of(TerminalCaps::Colours colours, std::uint8_t attr) {
  int modes = attr & 0x80;
  if (colours != TerminalCaps::Colours::kSixteen) modes |= attr & 0x08;
  if ((attr & 0x7F) == 0x07) modes |= 0x100;
  return modes;
}

}  // namespace

std::string without_padding(std::string_view cap) {
  std::string out;
  for (std::size_t at = 0; at < cap.size();) {
    if (const std::size_t mark = padding_at(cap, at)) {
      at += mark;
    } else {
      out += cap[at++];
    }
  }
  return out;
}

void TerminalCaps::change_attribute(std::uint8_t from, std::uint8_t to, std::string& out) const {
  if (from == to) return;
  if (colours == Colours::kMono || modes_of(colours, from) != modes_of(colours, to) ||
      (to & 0x7F) == 0x07) {
    out += attribute[to];
    return;
  }
  const int fg_mask = colours == Colours::kSixteen ? 0x0F : 0x07;
  if ((from & fg_mask) != (to & fg_mask)) out += foreground[to & 0x0F];
  if ((from & 0x70) != (to & 0x70)) out += background[(to >> 4) & 0x07];
}

// The database's entry is read with setupterm, which asks the descriptor no more than the
// window's size, and let go again: the terminal ncurses drives (if any) stays as it was.
TerminalCaps TerminalCaps::load(const char* term_type, int fd) {
  const char* name = term_type ? term_type : std::getenv("TERM");
  const std::string shown = name ? name : "";
  TERMINAL* const driven = cur_term;
  int error = 0;
  if (name == nullptr || setupterm(name, fd, &error) != OK) {
    set_curterm(driven);
    throw std::runtime_error("cannot drive the terminal \"" + shown + "\"");
  }
  TerminalCaps caps = read_caps();
  del_curterm(cur_term);
  set_curterm(driven);
  if (caps.cup[0].empty())
    throw std::runtime_error("the terminal \"" + shown + "\" cannot move its cursor");
  return caps;
}

}  // namespace qpool::host
