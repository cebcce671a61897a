// Expected-screen files, kept beside the tests (a file ending in .screen):
//
//   == screen 80x24 ==
//   <one line per row: the row's text as UTF-8, trailing blanks left out>
//   == foreground ==          (optional)
//   <one line per row: one character per cell>
//   == background ==          (optional)
//   <one line per row>
//
// A colour line holds the PC colour index of each cell as a hex digit (0 black, 1 blue, 4 red,
// 7 light grey, E yellow, F white), or '.' where the colour does not matter. A line shorter than
// the row repeats its last character to the end of the row, so "7" is a whole grey row and an
// empty line checks nothing. The sections a file has are the ones compared: a text-only file
// checks text only. With QPOOL_UPDATE_SCREENS=1 the file is rewritten from the screen, keeping the
// sections it had (a new file gets the text only; add a section header and run again to take the
// colours too).
#include "vterm_screen.hpp"

#include <vterm.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "text/cp437.hpp"

namespace qpool::test {

namespace {

// ANSI colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, ...) as the PC numbers them.
constexpr int kPcFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_utf8_any(std::string& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    text::append_utf8(out, static_cast<char32_t>(cp));
    return;
  }
  out += static_cast<char>(0xF0 | (cp >> 18));
  out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

// The PC colour index of a vterm colour; `fallback` for the default colour and for colours
// outside the 16 of the ANSI palette.
int pc_colour(const VTermColor& colour, int fallback) {
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
  const int index = colour.indexed.idx;
  if (index >= 16) return fallback;
  return (index & 8) | kPcFromAnsi[index & 7];
}

std::string rtrim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

char hex_digit(int value) { return "0123456789ABCDEF"[value & 15]; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A colour line with its trailing run written once.
std::string compress(std::string line) {
  while (line.size() > 1 && line[line.size() - 1] == line[line.size() - 2]) line.pop_back();
  return line;
}

char expected_at(const std::string& line, int col) {
  if (line.empty()) return '.';
  return static_cast<std::size_t>(col) < line.size() ? line[static_cast<std::size_t>(col)]
                                                     : line.back();
}

std::string header(int rows, int cols) {
  return "== screen " + std::to_string(cols) + "x" + std::to_string(rows) + " ==";
}

constexpr std::string_view kForeground = "== foreground ==";
constexpr std::string_view kBackground = "== background ==";

struct ExpectedScreen {
  std::string header;
  std::vector<std::string> text;
  std::optional<std::vector<std::string>> foreground;  // absent when the file has no such section
  std::optional<std::vector<std::string>> background;
};

std::vector<std::string> read_lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Reads an expected screen of `rows` rows; the header stays empty when the file is cut short.
ExpectedScreen parse(const std::vector<std::string>& lines, int rows) {
  ExpectedScreen screen;
  const auto count = static_cast<std::size_t>(rows);
  if (lines.size() < 1 + count) return screen;
  screen.text.assign(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(count));
  for (std::size_t at = 1 + count; at < lines.size(); ++at) {
    auto& section = lines[at] == kForeground ? screen.foreground : screen.background;
    if (lines[at] != kForeground && lines[at] != kBackground) continue;  // notes between sections
    if (at + count >= lines.size()) return screen;
    section.emplace(lines.begin() + static_cast<std::ptrdiff_t>(at + 1),
                    lines.begin() + static_cast<std::ptrdiff_t>(at + 1 + count));
    at += count;
  }
  screen.header = lines[0];
  return screen;
}

bool updating() {
  const char* value = std::getenv("QPOOL_UPDATE_SCREENS");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace

struct VtermScreen::Impl {
  Impl(int rows, int cols) : vt(vterm_new(rows, cols)), rows(rows), cols(cols) {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_ALTSCREEN) static_cast<Impl*>(user)->altscreen = value->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Impl() { vterm_free(vt); }

  // Passes the bytes on, adding a cursor home after every ESC [2J (the BBS convention).
  void feed(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
      out += c;
      scan(static_cast<unsigned char>(c), out);
    }
    vterm_input_write(vt, out.data(), out.size());
  }

  void scan(unsigned char c, std::string& out) {
    switch (state) {
      case State::kText:
        if (c == 0x1B) state = State::kEscape;
        break;
      case State::kEscape:
        params.clear();
        state = c == '[' ? State::kCsi : c == 0x1B ? State::kEscape : State::kText;
        break;
      case State::kCsi:
        if (c >= 0x40 && c <= 0x7E) {
          if (c == 'J' && params == "2") out += "\x1b[H";
          state = State::kText;
        } else if (c >= 0x20 && params.size() < 32) {
          params += static_cast<char>(c);
        } else if (c == 0x1B) {
          state = State::kEscape;
        }
        break;
    }
  }

  VTermScreenCell raw_cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
    return cell;
  }

  static std::string dump(const VtermScreen& screen, bool fg, bool bg);
  static void compare_colours(const VtermScreen& screen, const std::vector<std::string>& expected,
                              std::string_view what, int ScreenCell::*colour, std::ostream& diffs);

  enum class State { kText, kEscape, kCsi };
  VTerm* vt;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  int rows;
  int cols;
  bool altscreen = false;
  State state = State::kText;
  std::string params;
};

VtermScreen::VtermScreen(int rows, int cols) : impl_(std::make_unique<Impl>(rows, cols)) {}
VtermScreen::~VtermScreen() = default;

void VtermScreen::feed_cp437(std::string_view bytes) { impl_->feed(text::cp437_to_utf8(bytes)); }
void VtermScreen::feed_utf8(std::string_view bytes) { impl_->feed(bytes); }

int VtermScreen::rows() const { return impl_->rows; }
int VtermScreen::cols() const { return impl_->cols; }

ScreenCell VtermScreen::cell(int row, int col) const {
  const VTermScreenCell raw = impl_->raw_cell(row, col);
  ScreenCell cell;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
    if (raw.chars[i] == static_cast<std::uint32_t>(-1)) break;  // right half of a wide character
    append_utf8_any(cell.text, raw.chars[i]);
  }
  if (cell.text.empty()) cell.text = " ";
  cell.bold = raw.attrs.bold != 0;
  cell.blink = raw.attrs.blink != 0;
  cell.fg = pc_colour(raw.fg, 7);
  cell.bg = pc_colour(raw.bg, 0);
  if (cell.bold && cell.fg < 8) cell.fg += 8;  // bold colours show bright, as on a BBS terminal
  if (raw.attrs.reverse != 0) std::swap(cell.fg, cell.bg);
  cell.bg &= 7;
  return cell;
}

std::string VtermScreen::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= cols(); ++col) {
    const VTermScreenCell raw = impl_->raw_cell(row, col);
    if (raw.chars[0] == static_cast<std::uint32_t>(-1)) continue;
    text += cell(row, col).text;
  }
  return rtrim(text);
}

std::string VtermScreen::text() const {
  std::string all;
  for (int row = 1; row <= rows(); ++row) all += row_text(row) + "\n";
  return all;
}

std::pair<int, int> VtermScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool VtermScreen::alternate_screen() const { return impl_->altscreen; }

bool VtermScreen::shows(std::string_view needle) const {
  for (int row = 1; row <= rows(); ++row) {
    if (row_text(row).find(needle) != std::string::npos) return true;
  }
  return false;
}

// The screen in the file format, with the colour sections asked for.
std::string VtermScreen::Impl::dump(const VtermScreen& screen, bool fg, bool bg) {
  std::string out = header(screen.rows(), screen.cols()) + "\n" + screen.text();
  const auto section = [&](std::string_view title, int ScreenCell::*colour) {
    out += std::string(title) + "\n";
    for (int row = 1; row <= screen.rows(); ++row) {
      std::string line;
      for (int col = 1; col <= screen.cols(); ++col)
        line += hex_digit(screen.cell(row, col).*colour);
      out += compress(line) + "\n";
    }
  };
  if (fg) section(kForeground, &ScreenCell::fg);
  if (bg) section(kBackground, &ScreenCell::bg);
  return out;
}

// The differences of one colour section, one line per row that differs.
void VtermScreen::Impl::compare_colours(const VtermScreen& screen,
                                        const std::vector<std::string>& expected,
                                        std::string_view what, int ScreenCell::*colour,
                                        std::ostream& diffs) {
  for (int row = 1; row <= screen.rows(); ++row) {
    const std::string& line = expected[static_cast<std::size_t>(row - 1)];
    for (int col = 1; col <= screen.cols(); ++col) {
      const char want = expected_at(line, col - 1);
      const int got = screen.cell(row, col).*colour;
      if (want == '.' || hex_value(want) == got) continue;
      diffs << "row " << row << " column " << col << ": " << what << " " << want << " expected, "
            << hex_digit(got) << " shown\n";
      break;
    }
  }
}

::testing::AssertionResult VtermScreen::matches_file(const std::filesystem::path& expected) const {
  const std::vector<std::string> lines = read_lines(expected);
  const ExpectedScreen want = parse(lines, rows());
  if (updating()) {
    if (expected.has_parent_path()) std::filesystem::create_directories(expected.parent_path());
    std::ofstream(expected, std::ios::binary)
        << Impl::dump(*this, want.foreground.has_value(), want.background.has_value());
    return ::testing::AssertionSuccess() << "wrote " << expected;
  }
  if (lines.empty()) {
    return ::testing::AssertionFailure() << "no expected screen " << expected
                                         << " (QPOOL_UPDATE_SCREENS=1 writes it); the screen:\n"
                                         << Impl::dump(*this, false, false);
  }
  if (want.header != header(rows(), cols())) {
    return ::testing::AssertionFailure()
           << expected << " is not a whole " << header(rows(), cols()) << " file";
  }
  std::ostringstream diffs;
  for (int row = 1; row <= rows(); ++row) {
    const std::string wanted = rtrim(want.text[static_cast<std::size_t>(row - 1)]);
    if (wanted != row_text(row)) {
      diffs << "row " << row << ": expected \"" << wanted << "\"\n"
            << std::string(std::to_string(row).size() + 6, ' ') << "shown \"" << row_text(row)
            << "\"\n";
    }
  }
  if (want.foreground)
    Impl::compare_colours(*this, *want.foreground, "foreground", &ScreenCell::fg, diffs);
  if (want.background)
    Impl::compare_colours(*this, *want.background, "background", &ScreenCell::bg, diffs);
  if (diffs.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the screen differs from " << expected << ":\n"
         << diffs.str() << "the screen (QPOOL_UPDATE_SCREENS=1 rewrites the file):\n"
         << Impl::dump(*this, want.foreground.has_value(), want.background.has_value());
}

}  // namespace qpool::test
