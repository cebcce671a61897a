/*
 * Checks how the bytes of a PCBOARD.SYS image become caller details and door state, in the newer
 * and the older layout. Each test starts from a complete sample file, overwrites or cuts a few
 * bytes at fixed offsets, and hands the result to parse, which runs the parser and gathers its
 * outputs in one Parsed value. The door state can be given beforehand, because part of the outcome
 * depends on what was already switched on. The last test drops exact values and checks only
 * limits, over images of many lengths.
 */
#include "door/call/pcboard_sys.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/pcboard_bytes.hpp"

namespace qpool::door {
namespace {

using test::PcboardSys;

struct Parsed {
  DoorOpenResult result;
  CallerInfo caller;
  DoorState state;
  // Starts at neither 0 nor 1, so an expected 0 for the newer layout or 1 for the older proves
  // that the parser set it.
  std::uint16_t old_layout = 9;
};

Parsed parse(const std::vector<std::uint8_t>& bytes, DoorState state = {}) {
  Parsed p{DOOR_OK, {}, state};
  // The parser fills caller, state and layout in place; whatever it does not touch keeps its
  // starting value, which the short-file and ANSI tests rely on.
  p.result = parse_pcboard_image(bytes, p.caller, p.state, p.old_layout);
  return p;
}

Parsed parse(const PcboardSys& file, DoorState state = {}) { return parse(file.bytes(), state); }

// --- The two layouts ---

TEST(PcboardSys, TheNewerLayoutFillsEveryFieldTheDoorTakes) {
  const Parsed p = parse(PcboardSys::newer());
  ASSERT_EQ(p.result, DOOR_OK);
  EXPECT_EQ(p.old_layout, 0);
  const CallerInfo& c = p.caller;
  EXPECT_EQ(p.state.local_display_on, 1);
  EXPECT_EQ(c.printer_on, 0);
  EXPECT_EQ(c.page_bell_on, 1);
  EXPECT_EQ(c.caller_alarm_on, 0);
  EXPECT_EQ(c.error_corrected, 1);
  EXPECT_EQ(p.state.color_enabled, 1);
  EXPECT_EQ(p.state.ansi_enabled, 1);
  EXPECT_EQ(c.dte_speed, "38400");
  EXPECT_EQ(c.connect_speed, "14400");
  EXPECT_EQ(c.user_record, 42);
  EXPECT_EQ(c.logon_time, "09:30");
  EXPECT_EQ(c.user_name, "JOHN SMITH ");
  EXPECT_EQ(c.minutes_left, 60);
  EXPECT_EQ(c.node_text, "3");
  EXPECT_EQ(c.event_time, "23:00");
  EXPECT_EQ(c.event_active, 1);
  EXPECT_EQ(c.event_slides, 0);
  EXPECT_EQ(c.com_port, 2);
  // The layouts differ in how they give time: the newer has 60 minutes left and none allowed, the
  // older 120 allowed and none left.
  EXPECT_EQ(c.time_allowed, 0);
  EXPECT_EQ(c.city, "");
}

TEST(PcboardSys, TheOlderLayoutFillsEveryFieldTheDoorTakes) {
  const Parsed p = parse(PcboardSys::older());
  ASSERT_EQ(p.result, DOOR_OK);
  EXPECT_EQ(p.old_layout, 1);
  const CallerInfo& c = p.caller;
  EXPECT_EQ(p.state.local_display_on, 1);
  EXPECT_EQ(c.page_bell_on, 1);
  EXPECT_EQ(c.connect_speed, "2400");
  EXPECT_EQ(c.com_port, 1);
  EXPECT_EQ(c.user_name, "JOHN SMITH ");
  EXPECT_EQ(p.state.color_enabled, 1);
  EXPECT_EQ(c.user_record, 7);
  EXPECT_EQ(c.time_allowed, 120);
  EXPECT_EQ(c.logon_time, "09:30");
  EXPECT_EQ(c.error_corrected, 1);
  EXPECT_EQ(c.node_text, "   ");
  EXPECT_EQ(c.minutes_left, 0);
  EXPECT_EQ(c.event_time, "");
}

TEST(PcboardSys, TheSpeedTellsALocalCallInBothLayouts) {
  struct Case {
    PcboardSys file;
    std::string speed;
    std::uint16_t com;
  };
  // The older speed field is four characters wide and cannot hold "Local", so a leading L is
  // enough and the full word is filled in. With any other speed here, even an empty one, the older
  // layout reports port 1.
  const Case cases[] = {
      {PcboardSys::newer().text(18, "Local", 5).put(125, "0"), "Local", 0},
      {PcboardSys::older().text(10, "2400", 4), "2400", 1},
      {PcboardSys::older().text(10, "Loca", 4), "Local", 0},
      {PcboardSys::older().text(10, "L", 4), "Local", 0},
      {PcboardSys::older().text(10, "", 4), "", 1},
  };
  for (const Case& k : cases) {
    const Parsed p = parse(k.file);
    ASSERT_EQ(p.result, DOOR_OK) << k.speed;
    EXPECT_EQ(p.caller.connect_speed, k.speed);
    EXPECT_EQ(p.caller.com_port, k.com) << k.speed;
  }
}

TEST(PcboardSys, TheGraphicsFieldsOnlyEverRaiseAnsi) {
  struct Case {
    PcboardSys file;
    DoorState before;
    std::uint16_t color;
    std::uint16_t ansi;
  };
  const DoorState mono_ansi{.ansi_enabled = 1, .color_enabled = 0};
  const DoorState colour{.ansi_enabled = 0, .color_enabled = 1};
  // Y gives ANSI even when byte 128 is 0, and a non-zero byte 128 gives it even with N. In the
  // older layout the byte after the letter plays that part, and a blank there counts as non-zero.
  // The mono_ansi rows show that ANSI already on survives when both fields say no.
  const Case cases[] = {
      {PcboardSys::newer().put(11, "N").put(128, {0}), mono_ansi, 0, 1},
      {PcboardSys::newer().put(11, "Y").put(128, {0}), {}, 1, 1},
      {PcboardSys::newer().put(11, "7").put(128, {0}), colour, 1, 0},
      {PcboardSys::newer().put(11, "N").put(128, {1}), {}, 0, 1},
      {PcboardSys::older().put(56, {'N', 0}), mono_ansi, 0, 1},
      {PcboardSys::older().put(56, {'7', 0}), colour, 1, 0},
      {PcboardSys::older().put(56, {'7', ' '}), {}, 1, 1},
  };
  int i = 0;
  for (const Case& k : cases) {
    const Parsed p = parse(k.file, k.before);
    ASSERT_EQ(p.result, DOOR_OK) << "case " << i;
    EXPECT_EQ(p.state.color_enabled, k.color) << "case " << i;
    EXPECT_EQ(p.state.ansi_enabled, k.ansi) << "case " << i;
    ++i;
  }
}

// --- The name rule ---

TEST(PcboardSys, TheNameKeepsThreeWordsJoinedByOneBlank) {
  // Three words are always joined by two blanks, empty words included, so "JOHN" gains two and a
  // double blank counts as an empty middle word. A fourth word is dropped, a NUL ends the field,
  // and the result is cut to 25 characters, which is why the 25-letter name shows no trailing
  // blanks.
  const std::pair<std::string, std::string> cases[] = {
      {"JOHN SMITH", "JOHN SMITH "},
      {"JOHN", "JOHN  "},
      {"JOHN Q PUBLIC", "JOHN Q PUBLIC"},
      {"JOHN Q X PUBLIC", "JOHN Q X"},
      {"JOHN  SMITH", "JOHN  SMITH"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY"},
      {"ABCDEFGHIJKLMNOPQRST UVWXY", "ABCDEFGHIJKLMNOPQRST UVWX"},
      {std::string("JO\0N SMITH", 10), "JO  "},
  };
  for (const auto& [field, name] : cases) {
    EXPECT_EQ(parse(PcboardSys::newer().text(84, field, 25)).caller.user_name, name) << field;
    EXPECT_EQ(parse(PcboardSys::older().text(14, field, 25)).caller.user_name, name) << field;
  }
}

// --- The node ---

TEST(PcboardSys, Node255IsTheNumberInTheFilesLastTwoBytes) {
  struct Case {
    PcboardSys file;
    std::string node;
  };
  // Only 255 sends the parser to the end of the file, low byte first: 0x2C 0x01 is 300. The longer
  // and the shortened file show that the place follows the file's length and is no fixed offset.
  const Case cases[] = {
      {PcboardSys::newer().put(111, {0}), "0"},
      {PcboardSys::newer().put(111, {254}), "254"},
      {PcboardSys::newer().put(111, {255}).put(129, {0x2C, 0x01}), "300"},
      {PcboardSys::newer().put(111, {255}).put(200, {0xFF, 0xFF}), "65535"},
      {PcboardSys::newer().put(111, {255}).resize(129).put(127, {1, 0}), "1"},
  };
  for (const Case& k : cases) EXPECT_EQ(parse(k.file).caller.node_text, k.node);
}

// --- The seconds allowed of the older layout, a Microsoft Binary Format number ---

TEST(PcboardSys, TheSecondsAllowedAreWholeMinutesTowardZero) {
  struct Case {
    std::initializer_list<std::uint8_t> mbf;
    std::int16_t minutes;
  };
  // The exponent is the last byte, biased by 0x80, and the sign takes the place of the mantissa's
  // implied top bit. For 0x61 0x8D, 0xE1 is 225, and 225/256 times 2 to the 13th is 7200 seconds,
  // or 120 minutes.
  const Case cases[] = {
      {{0x00, 0x00, 0x61, 0x8D}, 120},   // 7200 seconds
      {{0x00, 0x00, 0xE1, 0x8D}, -120},  // the sign bit
      {{0x00, 0x00, 0x70, 0x8B}, 32},    // 1920 seconds
      {{0x00, 0x00, 0x34, 0x87}, 1},     // 90 seconds
      {{0x00, 0x00, 0xB4, 0x87}, -1},    // -90 seconds
      {{0x00, 0x00, 0x6C, 0x86}, 0},     // 59 seconds
      {{0xFF, 0xFF, 0xFF, 0x00}, 0},     // exponent 0: zero
      {{0x00, 0x00, 0x00, 0x80}, 0},     // one half
      {{0x00, 0x00, 0x00, 0xFF}, 0},     // far too large: nothing of it is left in 32 bits
      {{0x00, 0x00, 0x00, 0x01}, 0},     // far too small
  };
  for (const Case& k : cases) {
    const Parsed p = parse(PcboardSys::older().put(76, k.mbf));
    ASSERT_EQ(p.result, DOOR_OK);
    EXPECT_EQ(p.caller.time_allowed, k.minutes) << "expected " << k.minutes;
  }
}

// --- Files without a caller ---

TEST(PcboardSys, AFileWithoutACallerIsRefusedAsUnreadable) {
  // The short name field starts at 25 in the newer layout and at 41 in the older, so the older
  // file cut to 41 bytes ends just before it.
  const PcboardSys cases[] = {
      PcboardSys::newer().resize(0),
      PcboardSys::newer().text(9, "", 20),
      PcboardSys::older().text(9, "", 20),
      PcboardSys::newer().text(25, " JOHN", 15),
      PcboardSys::older().text(41, " JOHN", 15),
      PcboardSys::older().resize(41),
      PcboardSys::newer().resize(28),
  };
  int i = 0;
  for (const PcboardSys& file : cases) EXPECT_EQ(parse(file).result, DOOR_ERR_READ) << i++;
}

TEST(PcboardSys, AShortFileLeavesTheFieldsItLacksAsTheyWere) {
  // The event time starts at 112, so 116 bytes leave four of its five characters, and the partial
  // text is kept.
  const Parsed p = parse(PcboardSys::newer().resize(116));
  ASSERT_EQ(p.result, DOOR_OK);
  EXPECT_EQ(p.caller.event_time, "23:0");
  EXPECT_EQ(p.caller.event_active, 0);
  EXPECT_EQ(p.caller.com_port, 0);
  const Parsed q = parse(PcboardSys::older().resize(78));
  ASSERT_EQ(q.result, DOOR_OK);
  EXPECT_EQ(q.caller.user_record, 7);
  // Only two of the number's four bytes, 76 to 79, are present; unlike text, it is not taken in
  // part.
  EXPECT_EQ(q.caller.time_allowed, 0);
  EXPECT_EQ(q.caller.logon_time, "");
}

// Files of every length up to 200 bytes, of garbage in every field and of the two layouts cut
// short: each image is a buffer of exactly its length, so a read past it is a fault under the
// sanitizers.
TEST(PcboardSys, GarbageOfEveryLengthIsReadWithinTheFile) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    // The fixed seed makes every run use the same bytes, and the shift skips the generator's low
    // bits, which repeat soonest.
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(seed >> 16);
  };
  for (std::size_t size = 0; size <= 200; ++size) {
    std::vector<std::vector<std::uint8_t>> images = {
        std::vector<std::uint8_t>(size, 0xFF), std::vector<std::uint8_t>(size, 0x00),
        PcboardSys::newer().resize(size).bytes(), PcboardSys::older().resize(size).bytes()};
    std::vector<std::uint8_t> random(size);
    for (auto& b : random) b = next();
    // Random bytes would seldom hit these values: the colon of an event time such as "23:00", and
    // the 255 that makes the node come from the last two bytes.
    if (size > 114) random[114] = ':';
    if (size > 111) random[111] = 255;
    images.push_back(random);
    for (const auto& image : images) {
      const Parsed p = parse(image);
      // Either result will do for garbage; the limits below must hold for refused files as well.
      EXPECT_TRUE(p.result == DOOR_OK || p.result == DOOR_ERR_READ) << size;
      EXPECT_LE(p.caller.user_name.size(), CallerWidths::user_name);
      EXPECT_LE(p.caller.connect_speed.size(), CallerWidths::connect_speed);
      EXPECT_LE(p.caller.dte_speed.size(), CallerWidths::dte_speed);
      EXPECT_LE(p.caller.logon_time.size(), CallerWidths::logon_time);
      EXPECT_LE(p.caller.event_time.size(), CallerWidths::event_time);
      EXPECT_LE(p.caller.com_port, 9);
      EXPECT_LE(p.state.color_enabled, 1);
    }
  }
}

}  // namespace
}  // namespace qpool::door
