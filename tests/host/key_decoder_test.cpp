// The sysop's keys from the bytes real terminals send: each terminal type with the key strings of
// its terminfo entry, the Alt keys, the escape delay, and the sequences no key has.
#include "host/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/terminfo_keys.hpp"
#include "pc/bios_keys.hpp"

namespace qpool::host {
namespace {

namespace bios = pc::bios_keys;
using Keys = std::vector<std::uint16_t>;

constexpr std::uint64_t kDelay = KeyDecoder::kEscapeDelayMs;

// Feeds `bytes` as one read at time `at`; the keys they complete there and then.
Keys feed(KeyDecoder& decoder, std::string_view bytes, std::uint64_t at = 1000) {
  Keys keys;
  for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), at, keys);
  return keys;
}

// The keys of `bytes` read at once, after the delay has run out.
Keys keys_of(KeyDecoder& decoder, std::string_view bytes) {
  Keys keys = feed(decoder, bytes);
  decoder.expire(1000 + kDelay, keys);
  EXPECT_FALSE(decoder.holding());
  return keys;
}

std::string hex(const Keys& keys) {
  std::string text;
  for (std::uint16_t k : keys) {
    char item[8];
    std::snprintf(item, sizeof item, " %04X", k);
    text += item;
  }
  return text.empty() ? " (none)" : text;
}

// Bytes as they read in a failure message: Esc as \e, other controls in hex.
std::string printable(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      text += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char item[8];
      std::snprintf(item, sizeof item, "\\x%02x", c);
      text += item;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

struct TerminalCase {
  const char* term;
  const char* sent;
  std::uint16_t key;
};

// What each terminal sends for the keys, in keypad transmit mode (the door's) and in the normal
// mode a terminal may still be in (a multiplexer in front of it, a mode reset).
const TerminalCase kTerminalCases[] = {
    {"xterm", "\x1bOP", bios::kF1},
    {"xterm", "\x1bOQ", bios::kF2},
    {"xterm", "\x1b[15~", bios::kF5},
    {"xterm", "\x1b[18~", bios::kF7},
    {"xterm", "\x1b[19~", bios::kF8},
    {"xterm", "\x1b[20~", bios::kF9},
    {"xterm", "\x1b[21~", bios::kF10},
    {"xterm", "\x1bOA", bios::kUp},
    {"xterm", "\x1b[A", bios::kUp},
    {"xterm", "\x1bOD", bios::kLeft},
    {"xterm", "\x1b[C", bios::kRight},
    {"xterm", "\x1bOH", bios::kHome},
    {"xterm", "\x1b[H", bios::kHome},
    {"xterm", "\x1bOF", bios::kEnd},
    {"xterm", "\x1b[5~", bios::kPgUp},
    {"xterm", "\x1b[6~", bios::kPgDn},
    {"xterm", "\x1b[2~", bios::kIns},
    {"xterm", "\x1b[3~", bios::kDel},
    {"xterm", "\x1b[Z", bios::kShiftTab},
    {"xterm", "\x1bOM", bios::kEnter},
    {"xterm", "\x1bOr", bios::kKeypadDigits[2]},
    {"xterm-256color", "\x1b[19~", bios::kF8},
    {"linux", "\x1b[[A", bios::kF1},
    {"linux", "\x1b[[E", bios::kF5},
    {"linux", "\x1b[18~", bios::kF7},
    {"linux", "\x1b[19~", bios::kF8},
    {"linux", "\x1b[21~", bios::kF10},
    {"linux", "\x1b[A", bios::kUp},
    {"linux", "\x1b[1~", bios::kHome},
    {"linux", "\x1b[4~", bios::kEnd},
    {"linux", "\x1b\t", bios::kShiftTab},
    {"screen", "\x1bOP", bios::kF1},
    {"screen", "\x1b[19~", bios::kF8},
    {"screen", "\x1b[1~", bios::kHome},
    {"screen", "\x1b[4~", bios::kEnd},
    {"screen", "\x1bOB", bios::kDown},
    {"tmux-256color", "\x1bOS", bios::kF4},
    {"tmux-256color", "\x1b[19~", bios::kF8},
    {"tmux-256color", "\x1b[1~", bios::kHome},
    {"tmux-256color", "\x1b[B", bios::kDown},
    {"rxvt", "\x1b[11~", bios::kF1},
    {"rxvt", "\x1b[7~", bios::kHome},
    {"rxvt", "\x1b[8~", bios::kEnd},
    {"vt52", "\033A", bios::kUp},  // where Esc A is a key, it is that key, not Alt-A
    {"vt52", "\x1bP", bios::kF1},
};

TEST(KeyDecoderTest, EachTerminalsKeysAreTheirBiosKeys) {
  for (const TerminalCase& c : kTerminalCases) {
    const std::vector<KeyDecoder::KeyString> strings = terminfo_key_strings(c.term);
    ASSERT_FALSE(strings.empty()) << "no terminfo entry for " << c.term;
    KeyDecoder decoder(strings);
    // At once: the key needs no wait for the delay.
    EXPECT_EQ(hex(feed(decoder, c.sent)), hex({c.key})) << c.term << " " << printable(c.sent);
    EXPECT_FALSE(decoder.holding()) << c.term << " " << printable(c.sent);
  }
}

TEST(KeyDecoderTest, TheTerminalsOwnStringsAreReadFromTerminfo) {
  auto has = [](const char* term, std::string bytes, std::uint16_t key) {
    for (const KeyDecoder::KeyString& k : terminfo_key_strings(term)) {
      if (k.bytes == bytes && k.key == key) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("xterm", "\x1bOP", bios::kF1));
  EXPECT_TRUE(has("linux", "\x1b[[A", bios::kF1));
  EXPECT_TRUE(has("screen", "\x1b[1~", bios::kHome));
  EXPECT_TRUE(has("vt52", "\033A", bios::kUp));
  EXPECT_TRUE(terminfo_key_strings("no-such-terminal-type").empty());
}

// A terminal of a kind no common table has: its strings come first, even over the common ones.
TEST(KeyDecoderTest, TheTerminalsStringsAreKnownAndWinOverTheCommonOnes) {
  const KeyDecoder::KeyString strings[] = {{"\x1b[99~", bios::kF8}, {"\x1b[11~", bios::kF12}};
  KeyDecoder decoder(strings);
  EXPECT_EQ(hex(keys_of(decoder, "\x1b[99~")), hex({bios::kF8}));
  EXPECT_EQ(hex(keys_of(decoder, "\x1b[11~")), hex({bios::kF12}));
  EXPECT_EQ(hex(keys_of(decoder, "\x1b[12~")), hex({bios::kF2}));
}

struct BytesCase {
  std::string sent;
  Keys keys;
};

TEST(KeyDecoderTest, TypedCharactersAndControlKeysAreThePcsKeys) {
  const BytesCase cases[] = {
      {"a", {0x1E61}},
      {"Q", {0x1051}},
      {" ", {0x3920}},
      {"\r", {bios::kEnter}},
      {"\n", {bios::kEnter}},
      {"\x7f", {bios::kBackspace}},
      {"\x08", {bios::kBackspace}},
      {"\t", {bios::kTab}},
      {"\x01", {bios::ctrl_letter('a')}},
      {"\x1a", {bios::ctrl_letter('z')}},
      {"\x03", {bios::kCtrlBreak}},  // Ctrl-C is the PC's Ctrl-Break
      {"\x1c", {0x2B1C}},
      {std::string("\0", 1), {}},  // Ctrl-@ gives no key
      {"é", {0x0082}},             // a character of the code page is its byte
      {"░", {0x00B0}},
      {"€", {}},  // one the code page lacks gives no key
      {"\xc3"
       "a",
       {0x1E61}},        // a character cut short is dropped, not what follows
      {"\xc0\x81", {}},  // an overlong form is no character
      {"\xff\x80", {}},  // neither are bytes no character begins with
      {"ok\r", {0x186F, 0x256B, bios::kEnter}},
  };
  for (const BytesCase& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(hex(keys_of(decoder, c.sent)), hex(c.keys)) << printable(c.sent);
  }
}

TEST(KeyDecoderTest, EscAndALetterOrDigitIsThatAltKeyAtOnce) {
  const BytesCase cases[] = {
      {"\x1bh", {bios::alt_letter('h')}},
      {"\x1bH", {bios::alt_letter('h')}},
      {"\x1bn", {0x3100}},
      {"\x1bx", {0x2D00}},
      {"\0331", {0x7800}},  // Esc 1 (the Esc written in octal: \x1b would take the digit)
      {"\0330", {0x8100}},
      {"\x1bxa", {0x2D00, 0x1E61}},
      {"\xc3\x1bx", {0x2D00}},  // a character cut short by the Esc is dropped
  };
  for (const BytesCase& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(hex(feed(decoder, c.sent)), hex(c.keys)) << printable(c.sent);
  }
}

TEST(KeyDecoderTest, ALoneEscIsTheEscKeyOnceTheDelayHasRunOut) {
  KeyDecoder decoder;
  Keys keys = feed(decoder, "\x1b", 500);
  decoder.expire(500 + kDelay - 1, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.holding());
  decoder.expire(500 + kDelay, keys);
  EXPECT_EQ(hex(keys), hex({bios::kEsc}));
  EXPECT_FALSE(decoder.holding());
}

TEST(KeyDecoderTest, AKeyAfterTheDelayIsAKeyOfItsOwn) {
  const BytesCase cases[] = {
      {"x", {bios::kEsc, 0x2D78}},           // Esc, then x: no Alt-X
      {"[A", {bios::kEsc, 0x1A5B, 0x1E41}},  // Esc, then [ and A: no Up
      {"\x1b", {bios::kEsc, bios::kEsc}},    // and the second Esc waits in its turn
  };
  for (const BytesCase& c : cases) {
    KeyDecoder decoder;
    Keys keys = feed(decoder, "\x1b", 0);
    const Keys later = feed(decoder, c.sent, kDelay + 5);
    keys.insert(keys.end(), later.begin(), later.end());
    decoder.expire(2 * kDelay + 5, keys);
    EXPECT_EQ(hex(keys), hex(c.keys)) << printable(c.sent);
  }
}

// Esc O is the first half of the application-mode keys; alone, it is Alt-O.
TEST(KeyDecoderTest, EscOAloneIsAltOAfterTheDelay) {
  KeyDecoder decoder;
  Keys keys = feed(decoder, "\x1bO");
  EXPECT_TRUE(keys.empty());
  decoder.expire(1000 + kDelay, keys);
  EXPECT_EQ(hex(keys), hex({bios::alt_letter('o')}));
}

TEST(KeyDecoderTest, SequencesNoKeyHasArePassedOverToTheirEnd) {
  const BytesCase cases[] = {
      {"\x1b[1;5P", {}},          // Ctrl-F1 of xterm: no key, and no "P"
      {"\x1b[19;3~a", {0x1E61}},  // Alt-F8: nothing, then the a typed after it
      {"\x1b[15;2~\x1b[19~", {bios::kF8}},
      {"\x1bOz", {}},
      {"\x1b[200~hi", {0x2368, 0x1769}},  // a paste's start mark; the text pasted stays
      {"\x1b[23$", {}},                   // rxvt's Shift-F11 ends with $
      {"\x1b[[Z", {}},                    // a Linux console key past F5
      {"\x1b[?1;2c", {}},                 // a terminal's answer
      {"\x1b,", {}},                      // Esc and a character with no Alt key
      {"\x1b[" + std::string(2 * KeyDecoder::kMaxSequence, '1') + "x", {}},  // however long
  };
  for (const BytesCase& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(hex(keys_of(decoder, c.sent)), hex(c.keys)) << printable(c.sent);
  }
}

TEST(KeyDecoderTest, ASequenceCutShortIsDroppedAndWhatBrokeItIsRead) {
  const BytesCase cases[] = {
      {"\x1b[1", {}},                   // the delay ran out
      {"\x1b[1\x1b[19~", {bios::kF8}},  // another sequence began
      {"\x1b[12\r", {bios::kEnter}},    // a control key came
      {"\x1b\r", {bios::kEnter}},
      {"\x1bO\x1bOP", {bios::kF1}},
      {"\x1b[\x1b", {bios::kEsc}},
      {"\x1b[1\xc3\xa9", {0x0082}},
  };
  for (const BytesCase& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(hex(keys_of(decoder, c.sent)), hex(c.keys)) << printable(c.sent);
  }
}

// Keys typed while the door was busy are read together: an Esc right before another is the Esc key.
TEST(KeyDecoderTest, EscBeforeEscIsTheEscKey) {
  const BytesCase cases[] = {
      {"\x1b\x1b[21~", {bios::kEsc, bios::kF10}},  // Esc, and F10 typed before it was read
      {"\x1b\x1b\x1b", {bios::kEsc, bios::kEsc, bios::kEsc}},
  };
  for (const BytesCase& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(hex(keys_of(decoder, c.sent)), hex(c.keys)) << printable(c.sent);
  }
}

// A sequence cut short by the delay is dropped; the key typed after it is read as typed.
TEST(KeyDecoderTest, APartialSequenceNeverHoldsTheNextKey) {
  KeyDecoder decoder;
  Keys keys = feed(decoder, "\x1b[1", 0);
  const Keys later = feed(decoder, "A", kDelay);
  EXPECT_EQ(hex(later), hex({0x1E41}));
  EXPECT_FALSE(decoder.holding());
}

// One key string may begin another; the longer one is taken when it comes.
TEST(KeyDecoderTest, AKeyStringThatBeginsAnotherWaitsForTheLongerOne) {
  const KeyDecoder::KeyString strings[] = {
      {"\x1b[9", bios::kF9}, {"\x1b[9~", bios::kF10}, {"\x1b[9\x1bX", bios::kF11}};
  const BytesCase cases[] = {
      {"\x1b[9~", {bios::kF10}},
      {"\x1b[9a", {bios::kF9, 0x1E61}},
      {"\x1b[9", {bios::kF9}},
      {"\x1b[9\x1b[A", {bios::kF9, bios::kUp}},
      {"\x1b[9\x1bX", {bios::kF11}},
      {"\x1b[9\x1b", {bios::kF9, bios::kEsc}},  // all of it ends with the one delay
  };
  for (const BytesCase& c : cases) {
    KeyDecoder decoder(strings);
    EXPECT_EQ(hex(keys_of(decoder, c.sent)), hex(c.keys)) << printable(c.sent);
  }
}

// Strings that cannot be escape sequences stay the ordinary keys they are.
TEST(KeyDecoderTest, KeyStringsThatDoNotBeginWithEscAreLeftOut) {
  const KeyDecoder::KeyString strings[] = {
      {"\x08", bios::kLeft}, {"\x1b", bios::kF1}, {"", bios::kF2}, {"k", bios::kUp}};
  KeyDecoder decoder(strings);
  EXPECT_EQ(hex(keys_of(decoder, "\x08k\x1b")), hex({bios::kBackspace, 0x256B, bios::kEsc}));
}

TEST(KeyDecoderTest, EveryCommonKeyStringGivesAKeyOfTheBiosTable) {
  for (const KeyDecoder::KeyString& k : KeyDecoder::common_key_strings()) {
    EXPECT_TRUE(bios::is_bios_key(k.key)) << printable(k.bytes);
    KeyDecoder decoder;
    EXPECT_EQ(hex(feed(decoder, k.bytes)), hex({k.key})) << printable(k.bytes);
  }
}

}  // namespace
}  // namespace qpool::host
