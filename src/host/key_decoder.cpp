#include "host/key_decoder.hpp"

#include <optional>
#include <string_view>

#include "pc/bios_keys.hpp"
#include "pc/keyboard.hpp"
#include "text/cp437.hpp"

namespace qpool::host {

namespace bios = pc::bios_keys;

namespace {

constexpr char kEscByte = '\x1b';

bool is_control(std::uint8_t b) { return b < 0x20 || b >= 0x7F; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Esc and a letter or digit: that Alt key.
std::optional<std::uint16_t> alt_key(std::string_view seq) {
  if (seq.size() != 2) return std::nullopt;
  if (is_letter(seq[1])) return bios::alt_letter(seq[1]);
  if (is_digit(seq[1])) return bios::alt_digit(seq[1]);
  return std::nullopt;
}

// How far an escape sequence (Esc and at least one more byte) has come by the shapes terminals
// send: Esc [ parameters and one final byte (rxvt ends its shifted keys with "$"), the Linux
// console's Esc [ [ and one letter, Esc O parameters and one final byte, Esc and any one byte. A
// control byte in the middle breaks the sequence off: it is a key of its own.
enum class Syntax { kIncomplete, kComplete, kBroken };

Syntax ss3_syntax(std::string_view seq) {
  const auto last = static_cast<std::uint8_t>(seq.back());
  if (seq.size() == 2) return Syntax::kIncomplete;
  if (last >= 0x30 && last <= 0x3F) return Syntax::kIncomplete;
  if (last >= 0x40 && last <= 0x7E) return Syntax::kComplete;
  return Syntax::kBroken;
}

Syntax csi_syntax(std::string_view seq) {
  const auto last = static_cast<std::uint8_t>(seq.back());
  if (seq.size() == 2) return Syntax::kIncomplete;
  if (is_control(last)) return Syntax::kBroken;
  if (seq[2] == '[') return seq.size() == 4 ? Syntax::kComplete : Syntax::kIncomplete;
  if ((last >= 0x40 && last <= 0x7E) || last == '$') return Syntax::kComplete;
  return Syntax::kIncomplete;
}

Syntax syntax_of(std::string_view seq) {
  if (seq[1] == 'O') return ss3_syntax(seq);
  if (seq[1] == '[') return csi_syntax(seq);
  return is_control(static_cast<std::uint8_t>(seq[1])) ? Syntax::kBroken : Syntax::kComplete;
}

std::vector<KeyDecoder::KeyString> make_common_key_strings() {
  using K = KeyDecoder::KeyString;
  std::vector<K> keys = {
      // Function keys: xterm and screen/tmux, VT220 and rxvt, the Linux console.
      {"\x1bOP", bios::kF1},
      {"\x1b[11~", bios::kF1},
      {"\x1b[[A", bios::kF1},
      {"\x1bOQ", bios::kF2},
      {"\x1b[12~", bios::kF2},
      {"\x1b[[B", bios::kF2},
      {"\x1bOR", bios::kF3},
      {"\x1b[13~", bios::kF3},
      {"\x1b[[C", bios::kF3},
      {"\x1bOS", bios::kF4},
      {"\x1b[14~", bios::kF4},
      {"\x1b[[D", bios::kF4},
      {"\x1b[15~", bios::kF5},
      {"\x1b[[E", bios::kF5},
      {"\x1b[17~", bios::kF6},
      {"\x1b[18~", bios::kF7},
      {"\x1b[19~", bios::kF8},
      {"\x1b[20~", bios::kF9},
      {"\x1b[21~", bios::kF10},
      {"\x1b[23~", bios::kF11},
      {"\x1b[24~", bios::kF12},
      // Cursor keys in the normal and the application cursor mode.
      {"\x1b[A", bios::kUp},
      {"\x1bOA", bios::kUp},
      {"\x1b[B", bios::kDown},
      {"\x1bOB", bios::kDown},
      {"\x1b[C", bios::kRight},
      {"\x1bOC", bios::kRight},
      {"\x1b[D", bios::kLeft},
      {"\x1bOD", bios::kLeft},
      // The editing keys; rxvt's Home and End are 7~ and 8~.
      {"\x1b[H", bios::kHome},
      {"\x1bOH", bios::kHome},
      {"\x1b[1~", bios::kHome},
      {"\x1b[7~", bios::kHome},
      {"\x1b[F", bios::kEnd},
      {"\x1bOF", bios::kEnd},
      {"\x1b[4~", bios::kEnd},
      {"\x1b[8~", bios::kEnd},
      {"\x1b[2~", bios::kIns},
      {"\x1b[3~", bios::kDel},
      {"\x1b[5~", bios::kPgUp},
      {"\x1b[6~", bios::kPgDn},
      {"\x1b[Z", bios::kShiftTab},
      // The numeric keypad in application mode.
      {"\x1bOM", bios::kEnter},
      {"\x1bOj", bios::kKeypadStar},
      {"\x1bOk", bios::kKeypadPlus},
      {"\x1bOm", bios::kKeypadMinus},
      {"\x1bOn", bios::kKeypadPoint},
      {"\x1bOo", pc::Keyboard::key_for_ascii('/')},
      {"\x1bOX", pc::Keyboard::key_for_ascii('=')},
  };
  for (int digit = 0; digit < 10; ++digit) {
    keys.push_back({std::string("\x1bO") + static_cast<char>('p' + digit),
                    bios::kKeypadDigits[static_cast<std::size_t>(digit)]});
  }
  return keys;
}

}  // namespace

std::span<const KeyDecoder::KeyString> KeyDecoder::common_key_strings() {
  static const std::vector<KeyString> keys = make_common_key_strings();
  return keys;
}

KeyDecoder::KeyDecoder(std::span<const KeyString> terminal_keys) {
  for (const KeyString& k : terminal_keys) add(k);
  for (const KeyString& k : common_key_strings()) add(k);
}

// The first string given for a sequence wins: the terminal's own before the common ones.
void KeyDecoder::add(const KeyString& key_string) {
  const std::string& bytes = key_string.bytes;
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || bytes[0] != kEscByte) return;
  for (const KeyString& k : known_) {
    if (k.bytes == bytes) return;
  }
  known_.push_back(key_string);
}

KeyDecoder::Match KeyDecoder::match(const std::string& bytes) const {
  Match m;
  for (const KeyString& k : known_) {
    if (k.bytes == bytes) {
      m.exact = true;
      m.key = k.key;
    } else if (k.bytes.size() > bytes.size() && k.bytes.starts_with(bytes)) {
      m.longer = true;
    }
  }
  return m;
}

void KeyDecoder::feed(std::uint8_t byte, std::uint64_t now_ms, std::vector<std::uint16_t>& keys) {
  expire(now_ms, keys);
  if (!pending_.empty()) {
    continue_sequence(byte, now_ms, keys);
  } else if (byte == kEscByte) {
    start_sequence(now_ms);
  } else {
    typed(byte, keys);
  }
}

// Bytes read again after a sequence ended by the delay keep the time the sequence began, so that
// one expire() finishes everything that came before its time.
void KeyDecoder::expire(std::uint64_t now_ms, std::vector<std::uint16_t>& keys) {
  while (!pending_.empty() && now_ms >= pending_since_ + kEscapeDelayMs) finish_sequence(keys);
}

void KeyDecoder::finish_sequence(std::vector<std::uint16_t>& keys) {
  const std::uint64_t since = pending_since_;
  if (!passing_over_) {
    if (matched_ > 0) return end_sequence_with(matched_key_, matched_, since, keys);
    if (pending_.size() == 1) return end_sequence_with(bios::kEsc, 1, since, keys);
    if (const auto alt = alt_key(pending_)) return end_sequence_with(*alt, 2, since, keys);
  }
  pending_.clear();  // cut short: dropped
}

void KeyDecoder::start_sequence(std::uint64_t now_ms) {
  pending_.assign(1, kEscByte);
  pending_since_ = now_ms;
  passing_over_ = false;
  matched_ = 0;
  utf8_left_ = 0;
}

void KeyDecoder::continue_sequence(std::uint8_t byte, std::uint64_t now_ms,
                                   std::vector<std::uint16_t>& keys) {
  // A sequence passed over keeps no more than its start and its last byte, however long it runs.
  if (pending_.size() >= kMaxSequence) pending_.pop_back();
  pending_ += static_cast<char>(byte);
  if (passing_over_) return pass_over(now_ms, keys);
  const Match m = match(pending_);
  if (m.exact) {
    matched_ = pending_.size();
    matched_key_ = m.key;
  }
  if (m.longer) return;  // a longer key string may still come
  if (matched_ > 0) return end_sequence_with(matched_key_, matched_, now_ms, keys);
  unknown_sequence(now_ms, keys);
}

// No key string has the bytes so far: Esc and a letter or digit is that Alt key; Esc and Esc is
// the Esc key and the start of what follows (keys typed while the door was busy are read at once);
// anything else is passed over to the end of its sequence.
void KeyDecoder::unknown_sequence(std::uint64_t now_ms, std::vector<std::uint16_t>& keys) {
  if (pending_ == "\x1b\x1b") return end_sequence_with(bios::kEsc, 1, now_ms, keys);
  if (const auto alt = alt_key(pending_)) return end_sequence_with(*alt, 2, now_ms, keys);
  passing_over_ = true;
  pass_over(now_ms, keys);
}

void KeyDecoder::pass_over(std::uint64_t now_ms, std::vector<std::uint16_t>& keys) {
  switch (syntax_of(pending_)) {
    case Syntax::kIncomplete:
      return;
    case Syntax::kComplete:
      pending_.clear();
      return;
    case Syntax::kBroken: {
      const auto last = static_cast<std::uint8_t>(pending_.back());
      pending_.clear();
      feed(last, now_ms, keys);
      return;
    }
  }
}

// `key` stands for the first `used` bytes of the sequence; the bytes after them are read again, as
// typed after that key.
void KeyDecoder::end_sequence_with(std::uint16_t key, std::size_t used, std::uint64_t now_ms,
                                   std::vector<std::uint16_t>& keys) {
  const std::string rest = pending_.substr(used);
  pending_.clear();
  keys.push_back(key);
  for (char c : rest) feed(static_cast<std::uint8_t>(c), now_ms, keys);
}

void KeyDecoder::typed(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  if (utf8_left_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8_code_ = (utf8_code_ << 6) | (byte & 0x3F);
      if (--utf8_left_ == 0 && utf8_code_ >= utf8_least_) typed_code_point(utf8_code_, keys);
      return;
    }
    utf8_left_ = 0;  // a character cut short is dropped; this byte begins afresh
  }
  const auto begin_utf8 = [this](int left, char32_t bits, char32_t least) {
    utf8_left_ = left;
    utf8_code_ = bits;
    utf8_least_ = least;
  };
  if (byte < 0x80) {
    typed_code_point(byte, keys);
  } else if ((byte & 0xE0) == 0xC0) {
    begin_utf8(1, byte & 0x1F, 0x80);
  } else if ((byte & 0xF0) == 0xE0) {
    begin_utf8(2, byte & 0x0F, 0x800);
  } else if ((byte & 0xF8) == 0xF0) {
    begin_utf8(3, byte & 0x07, 0x10000);
  }  // a byte no UTF-8 character begins with is dropped
}

// A character typed: the control keys as the PC's, the rest as the code page's byte; a character
// the code page lacks, and Ctrl-@, give no key.
void KeyDecoder::typed_code_point(char32_t code, std::vector<std::uint16_t>& keys) {
  switch (code) {
    case 0x03:
      keys.push_back(bios::kCtrlBreak);
      return;
    case '\r':
    case '\n':
      keys.push_back(bios::kEnter);
      return;
    case 0x08:
    case 0x7F:
      keys.push_back(bios::kBackspace);
      return;
    case '\t':
      keys.push_back(bios::kTab);
      return;
    default:
      break;
  }
  if (code >= 0x01 && code <= 0x1A) {
    keys.push_back(bios::ctrl_letter(static_cast<char>('a' + code - 1)));
  } else if (code >= 0x1C && code <= 0x1F) {
    keys.push_back(bios::kCtrlPunctuation[code - 0x1C]);
  } else if (code >= 0x20 && code < 0x7F) {
    keys.push_back(pc::Keyboard::key_for_ascii(static_cast<std::uint8_t>(code)));
  } else {
    for (int b = 0x80; b < 256; ++b) {
      if (text::kCp437[static_cast<std::size_t>(b)] == code) {
        keys.push_back(pc::Keyboard::key_for_ascii(static_cast<std::uint8_t>(b)));
        return;
      }
    }
  }
}

}  // namespace qpool::host
