#pragma once
// Turns the bytes a terminal sends for the sysop's keys into BIOS key values. Ordinary keys come
// as their character (UTF-8, taken to the code page), control keys as the PC's Ctrl keys, Ctrl-C
// as Ctrl-Break. A function, cursor or editing key comes as an escape sequence: the terminal's own
// strings (from terminfo) are known first, then the strings the common terminals send in either
// cursor mode (xterm, the Linux console, rxvt, screen, tmux). Esc and a letter or digit within
// the escape delay is that Alt key; an Esc with nothing after it within the delay, or with another
// Esc right behind it, is the Esc key.
// A sequence no key string has is passed over to its end, so that its tail never reads as typed
// keys; a sequence cut short by the delay, another Esc or a control byte is dropped too.
//
// The decoder holds no clock: every byte comes with the time it was read, and expire() finishes a
// sequence whose delay has run out.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qpool::host {

class KeyDecoder {
 public:
  struct KeyString {
    std::string bytes;
    std::uint16_t key;
  };

  // Long enough for the bytes of one key to arrive together, short enough that Esc feels instant.
  static constexpr std::uint64_t kEscapeDelayMs = 50;
  // Longer than any key's sequence; key strings longer than this are left out.
  static constexpr std::size_t kMaxSequence = 32;

  // `terminal_keys` are the terminal's own strings; those that do not begin with Esc are left
  // out, so that a terminal whose cursor-left is Ctrl-H keeps Ctrl-H its backspace.
  explicit KeyDecoder(std::span<const KeyString> terminal_keys = {});

  // Takes one byte read at `now_ms`; the keys it completes are appended to `keys`.
  void feed(std::uint8_t byte, std::uint64_t now_ms, std::vector<std::uint16_t>& keys);
  // Ends the sequence under way when its delay has run out by `now_ms`.
  void expire(std::uint64_t now_ms, std::vector<std::uint16_t>& keys);
  // True while a sequence is under way (expire() has something to finish).
  bool holding() const { return !pending_.empty(); }

  // The strings of the common terminals that are known whatever the terminal's type.
  static std::span<const KeyString> common_key_strings();

 private:
  struct Match {
    bool exact = false;   // a key string is the bytes so far
    bool longer = false;  // a longer key string begins with them
    std::uint16_t key = 0;
  };

  Match match(const std::string& bytes) const;
  void add(const KeyString& key_string);
  void finish_sequence(std::vector<std::uint16_t>& keys);
  void start_sequence(std::uint64_t now_ms);
  void continue_sequence(std::uint8_t byte, std::uint64_t now_ms, std::vector<std::uint16_t>& keys);
  void unknown_sequence(std::uint64_t now_ms, std::vector<std::uint16_t>& keys);
  void pass_over(std::uint64_t now_ms, std::vector<std::uint16_t>& keys);
  void end_sequence_with(std::uint16_t key, std::size_t used, std::uint64_t now_ms,
                         std::vector<std::uint16_t>& keys);
  void typed(std::uint8_t byte, std::vector<std::uint16_t>& keys);
  void typed_code_point(char32_t code, std::vector<std::uint16_t>& keys);

  std::vector<KeyString> known_;
  std::string pending_;  // the escape sequence under way, from its Esc
  std::uint64_t pending_since_ = 0;
  bool passing_over_ = false;  // no key string has `pending_`: it is dropped at its end
  std::size_t matched_ = 0;    // the length of the longest key string `pending_` began with
  std::uint16_t matched_key_ = 0;
  char32_t utf8_code_ = 0;  // a UTF-8 character under way
  int utf8_left_ = 0;
  char32_t utf8_least_ = 0;
};

}  // namespace qpool::host
