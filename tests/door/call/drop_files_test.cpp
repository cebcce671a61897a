/*
 * Feeds drop file texts to the parser and checks the caller and door state they produce. Sample
 * files are built as vectors of lines, changed one line at a time, joined into bytes and passed
 * through parse, which starts from a fresh CallerInfo and a given DoorState. The tests go through
 * the five kinds read line by line, then the splitting of lines, then short, binary and oversized
 * input, and at the end read_text_drop_file with files on disk. Indexes into the vectors count
 * from 0, while the set calls on Door32Sys count from 1 as the file's lines do.
 */
#include "door/call/drop_files.hpp"

#include <gtest/gtest.h>

#include "support/drop_file_text.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qpool::door {
namespace {

namespace fs = std::filesystem;

// A DOOR.SYS of the 52-line layout, as a BBS writes it for a remote caller on COM2.
std::vector<std::string> door_sys_lines() { return test::DoorSys::remote().lines(); }

std::vector<std::string> dorinfo_lines() {
  return {"QUORVANDALE BBS", "JOE", "SYSOP", "COM1", "19200 BAUD,N,8,1", "0", "JOHN", "CALLER",
          "Springfield",     "2",   "110",   "60"};
}

std::vector<std::string> callinfo_lines() {
  std::vector<std::string> lines(38, "0");
  lines[0] = "John Caller";
  lines[1] = "3";
  lines[2] = "Springfield";
  lines[3] = "110";
  lines[4] = "60";
  lines[5] = "COLOR";
  lines[7] = "42";
  lines[28] = "REMOTE";
  lines[29] = "COM2";
  lines[31] = "38400";
  lines[33] = "Y";
  lines[36] = "7";
  return lines;
}

std::vector<std::string> generic_lines() { return {"John Caller", "COM1:", "60"}; }

std::vector<std::string> door32_lines() { return test::Door32Sys::synchronet().lines(); }

// A real file of every kind read line by line.
std::vector<std::pair<DropFileKind, std::vector<std::string>>> text_kinds() {
  // The tests of line ends, truncation, huge lines and big files walk this list, so a new kind of
  // text file gets those checks by being added here.
  return {{DropFileKind::DOOR_SYS, door_sys_lines()},
          {DropFileKind::DORINFO_DEF, dorinfo_lines()},
          {DropFileKind::CALLINFO_BBS, callinfo_lines()},
          {DropFileKind::GENERIC_SYS, generic_lines()},
          {DropFileKind::DOOR32_SYS, door32_lines()}};
}

// The default count is the largest size_t, so it takes the whole vector. The last line gets a line
// end too; a text without one has to be written out by hand.
std::string join(const std::vector<std::string>& lines, std::size_t count = ~std::size_t{0},
                 std::string_view end = "\r\n") {
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < count; ++i) text += lines[i] + std::string(end);
  return text;
}

struct Parsed {
  DoorOpenResult result;
  CallerInfo caller;
  DoorState state;
};

// The state comes in by value and goes out in the result, so a test can set fields beforehand,
// such as ansi_enabled, and see whether the reader kept them.
Parsed parse(std::string_view bytes, DropFileKind kind, DoorState state = {},
             DropFileOptions options = {}) {
  Parsed p{DOOR_OK, {}, state};
  p.result = parse_text_drop_file(bytes, kind, p.caller, p.state, options);
  return p;
}

// These are the fields with a fixed width. node_line is not among them because it keeps the node's
// line whole.
void expect_within_widths(const CallerInfo& c) {
  EXPECT_LE(c.user_name.size(), CallerWidths::user_name);
  EXPECT_LE(c.city.size(), CallerWidths::city);
  EXPECT_LE(c.security_text.size(), CallerWidths::security_text);
  EXPECT_LE(c.connect_speed.size(), CallerWidths::connect_speed);
  EXPECT_LE(c.dte_speed.size(), CallerWidths::dte_speed);
  EXPECT_LE(c.node_text.size(), CallerWidths::node_text);
}

using test::TempDir;

// --- DOOR.SYS ---

TEST(DoorSys, A52LineFileFillsEveryFieldTheDoorTakes) {
  const Parsed p = parse(join(door_sys_lines()), DropFileKind::DOOR_SYS);
  ASSERT_EQ(p.result, DOOR_OK);
  const CallerInfo& c = p.caller;
  EXPECT_EQ(c.com_port, 2);
  EXPECT_EQ(c.connect_speed, "38400");
  EXPECT_EQ(c.node_text, "1");
  EXPECT_EQ(c.dte_speed, "11520");
  EXPECT_EQ(p.state.local_display_on, 1);
  EXPECT_EQ(c.printer_on, 0);
  EXPECT_EQ(c.page_bell_on, 1);
  EXPECT_EQ(c.caller_alarm_on, 1);
  EXPECT_EQ(c.user_name, "John Caller");
  EXPECT_EQ(c.city, "Springfield");
  EXPECT_EQ(c.security_level, 110);
  EXPECT_EQ(c.security_text, "110");
  EXPECT_EQ(c.minutes_left, 60);
  EXPECT_EQ(p.state.color_enabled, 1);
  EXPECT_EQ(c.user_record, 42);
  EXPECT_EQ(c.error_corrected, 1);
  EXPECT_EQ(p.state.ansi_enabled, 1);
}

TEST(DoorSys, Com0MakesTheCallLocalAndPassesOverTheSpeedLine) {
  auto lines = door_sys_lines();
  // With COM0 the speed line is still consumed, just not used. If it were not, each later field
  // would be read one line too early and node_text would get the parity line.
  lines[0] = "COM0:";
  const Parsed p = parse(join(lines), DropFileKind::DOOR_SYS);
  EXPECT_EQ(p.caller.com_port, 0);
  EXPECT_EQ(p.caller.connect_speed, "Local");
  EXPECT_EQ(p.caller.node_text, "1");  // line 3 stayed the parity line
}

TEST(DoorSys, TheComNumberIsTheFourthCharacter) {
  struct Case {
    std::string line;
    std::uint16_t port;
    std::string speed;
  };
  // A single character gives the port, so COM12: is port 1 and the missing colon of COM4 does not
  // matter.
  const Case cases[] = {{"COM1:", 1, "38400"},
                        {"COM2:", 2, "38400"},
                        {"COM3:", 3, "38400"},
                        {"COM4", 4, "38400"},
                        {"COM12:", 1, "38400"},
                        // No digit there: no port, a local call.
                        {"COM", 0, "Local"},
                        {"COMX:", 0, "Local"},
                        {"", 0, "Local"}};
  for (const Case& k : cases) {
    auto lines = door_sys_lines();
    lines[0] = k.line;
    const Parsed p = parse(join(lines), DropFileKind::DOOR_SYS);
    EXPECT_EQ(p.caller.com_port, k.port) << k.line;
    EXPECT_EQ(p.caller.connect_speed, k.speed) << k.line;
  }
}

TEST(DoorSys, GraphicsGrTurnsColourOnAndAnsiIsOnlyEverRaised) {
  struct Case {
    std::string line;
    std::uint16_t ansi_before;
    std::uint16_t color, ansi;
  };
  // The first two characters decide: GRAPHICS counts as GR, a lone G does not. In the rows that
  // start with ANSI on, NG and 7E switch colour off but leave ANSI at 1.
  const Case cases[] = {{"GR", 0, 1, 1}, {"NG", 0, 0, 0}, {"7E", 0, 0, 0}, {"NG", 1, 0, 1},
                        {"7E", 1, 0, 1}, {"G", 0, 0, 0},  {"", 0, 0, 0},   {"GRAPHICS", 0, 1, 1}};
  for (const Case& k : cases) {
    auto lines = door_sys_lines();
    lines[19] = k.line;
    lines[38] = "N";  // line 39 adds nothing
    DoorState before;
    before.ansi_enabled = k.ansi_before;
    const Parsed p = parse(join(lines), DropFileKind::DOOR_SYS, before);
    EXPECT_EQ(p.state.color_enabled, k.color) << k.line;
    EXPECT_EQ(p.state.ansi_enabled, k.ansi) << k.line << " after " << k.ansi_before;
  }
}

TEST(DoorSys, FlagLinesTakeTheLowBitOfTheirCharacter) {
  // Y is 59h and y is 79h, both odd; N is 4Eh and n is 6Eh, both even. The low bit therefore works
  // for either case, and the rest of a word like Yes is ignored. An empty line gives 0.
  for (const auto& [line, flag] : std::vector<std::pair<std::string, std::uint16_t>>{
           {"Y", 1}, {"y", 1}, {"N", 0}, {"n", 0}, {"Yes", 1}, {"", 0}}) {
    auto lines = door_sys_lines();
    lines[5] = line;
    lines[37] = line;
    const Parsed p = parse(join(lines), DropFileKind::DOOR_SYS);
    EXPECT_EQ(p.state.local_display_on, flag) << line;
    EXPECT_EQ(p.caller.error_corrected, flag) << line;
  }
}

TEST(DoorSys, The31And35LineFormsEndWhereTheyEnd) {
  for (std::size_t count : {31u, 35u}) {
    const Parsed p = parse(join(door_sys_lines(), count), DropFileKind::DOOR_SYS);
    ASSERT_EQ(p.result, DOOR_OK);
    EXPECT_EQ(p.caller.user_record, 42) << count;
    EXPECT_EQ(p.caller.minutes_left, 60) << count;
    EXPECT_EQ(p.caller.error_corrected, 0) << count;
  }
}

TEST(DoorSys, TextsAreTakenWholeAtTheirWidthAndCutOneCharacterLonger) {
  struct Case {
    std::size_t line;
    std::size_t width;
    std::string CallerInfo::*field;
  };
  // The line is an index from 0, which is why the messages add 1. The filler is a digit so that
  // the same text also suits the lines read as numbers.
  const Case cases[] = {{9, 25, &CallerInfo::user_name},     {10, 24, &CallerInfo::city},
                        {3, 3, &CallerInfo::node_text},      {4, 5, &CallerInfo::dte_speed},
                        {14, 5, &CallerInfo::security_text}, {1, 5, &CallerInfo::connect_speed}};
  for (const Case& k : cases) {
    const std::string exact(k.width, '7');
    auto lines = door_sys_lines();
    lines[k.line] = exact;
    EXPECT_EQ(parse(join(lines), DropFileKind::DOOR_SYS).caller.*k.field, exact) << k.line + 1;
    // The extra 8 differs from the sevens before it, so a cut at the wrong end would show.
    lines[k.line] = exact + "8";
    EXPECT_EQ(parse(join(lines), DropFileKind::DOOR_SYS).caller.*k.field, exact) << k.line + 1;
  }
}

TEST(DoorSys, MinutesBeyondSixteenBitsAreHeldAtTheLimitNotWrapped) {
  struct Case {
    std::string line;
    std::int16_t minutes;
  };
  // Just five characters of the line are read: 123456 becomes 12345, and -99999 becomes -9999. The
  // number is then held at 32767, so 99999 and 32768 both end there. Leading blanks and a plus
  // sign are accepted, reading stops at the first character that is no digit, and a line without a
  // number gives 0.
  const Case cases[] = {{"99999", 32767},  {"32767", 32767}, {"32768", 32767},
                        {"123456", 12345}, {"-5", -5},       {"-99999", -9999},
                        {" 45", 45},       {"45 min", 45},   {"+7", 7},
                        {"", 0},           {"abc", 0},       {"99999999999999999999", 32767}};
  for (const Case& k : cases) {
    auto lines = door_sys_lines();
    lines[18] = k.line;
    EXPECT_EQ(parse(join(lines), DropFileKind::DOOR_SYS).caller.minutes_left, k.minutes) << k.line;
  }
  EXPECT_EQ(field::number("-99999"), -32768);  // a number without a width is held at both ends
}

TEST(DoorSys, SecurityLevelKeepsTheLowEightBitsOfItsNumber) {
  auto lines = door_sys_lines();
  lines[14] = "300";
  const Parsed p = parse(join(lines), DropFileKind::DOOR_SYS);
  // 300 less 256 is 44, so the number and the text of the same line can disagree.
  EXPECT_EQ(p.caller.security_level, 300 & 0xFF);
  EXPECT_EQ(p.caller.security_text, "300");
}

// --- DORINFOn.DEF ---

TEST(Dorinfo, TakesPortSpeedNameCityGraphicsSecurityAndMinutes) {
  // The parse helper is not used here because it starts with a fresh CallerInfo, and node_text has
  // to be filled before the reader runs to show that it is left alone.
  DoorState state;
  CallerInfo c;
  c.node_text = "3";  // from the file name, set by door_open
  ASSERT_EQ(parse_text_drop_file(join(dorinfo_lines()), DropFileKind::DORINFO_DEF, c, state),
            DOOR_OK);
  EXPECT_EQ(c.com_port, 1);
  EXPECT_EQ(c.connect_speed, "19200");
  // First and last name stand on separate lines and are joined with one blank.
  EXPECT_EQ(c.user_name, "JOHN CALLER");
  EXPECT_EQ(c.city, "Springfield");
  EXPECT_EQ(state.color_enabled, 1);
  EXPECT_EQ(c.security_level, 110);
  EXPECT_EQ(c.minutes_left, 60);
  EXPECT_EQ(c.node_text, "3");
  EXPECT_EQ(state.local_display_on, 1);
}

TEST(Dorinfo, SpeedIsTheFirstFiveCharactersOfTheBaudText) {
  // The cut is by count and not at the blank, so a speed of three digits brings the blank and the
  // B along.
  for (const auto& [line, speed] : std::vector<std::pair<std::string, std::string>>{
           {"19200 BAUD,N,8,1", "19200"}, {"300 BAUD,N,8,1", "300 B"}, {"2400", "2400"}}) {
    auto lines = dorinfo_lines();
    lines[4] = line;
    EXPECT_EQ(parse(join(lines), DropFileKind::DORINFO_DEF).caller.connect_speed, speed);
  }
}

TEST(Dorinfo, Com0IsLocalAndTheBaudLineIsPassedOver) {
  auto lines = dorinfo_lines();
  lines[3] = "COM0";
  const Parsed p = parse(join(lines), DropFileKind::DORINFO_DEF);
  EXPECT_EQ(p.caller.connect_speed, "Local");
  EXPECT_EQ(p.caller.user_name, "JOHN CALLER");
}

TEST(Dorinfo, GraphicsNumberBitOneIsColour) {
  // The bit tested has the value 2, so 2 and 3 give colour while 1 does not. The same bit raises
  // ANSI when it was off before.
  for (const auto& [line, color] : std::vector<std::pair<std::string, std::uint16_t>>{
           {"0", 0}, {"1", 0}, {"2", 1}, {"3", 1}, {"", 0}}) {
    auto lines = dorinfo_lines();
    lines[9] = line;
    const Parsed p = parse(join(lines), DropFileKind::DORINFO_DEF);
    EXPECT_EQ(p.state.color_enabled, color) << line;
    EXPECT_EQ(p.state.ansi_enabled, color) << line;
  }
}

TEST(Dorinfo, ALongNameIsCutToTwentyFiveCharacters) {
  auto lines = dorinfo_lines();
  // The first name takes 11 characters and the blank 1, which leaves 13 of the 25 for the last
  // name: FITZWILLIAMSO.
  lines[6] = "BARTHOLOMEW";
  lines[7] = "FITZWILLIAMSON-SMYTHE";
  EXPECT_EQ(parse(join(lines), DropFileKind::DORINFO_DEF).caller.user_name,
            "BARTHOLOMEW FITZWILLIAMSO");
  // A first name longer than the field leaves no room for the blank or the last name.
  lines[6] = std::string(100000, 'A');
  EXPECT_EQ(parse(join(lines), DropFileKind::DORINFO_DEF).caller.user_name, std::string(25, 'A'));
}

// --- CALLINFO.BBS ---

TEST(Callinfo, TakesItsFieldsFromTheirLines) {
  const Parsed p = parse(join(callinfo_lines()), DropFileKind::CALLINFO_BBS);
  ASSERT_EQ(p.result, DOOR_OK);
  const CallerInfo& c = p.caller;
  EXPECT_EQ(c.user_name, "John Caller");
  EXPECT_EQ(c.connect_speed, "9600");
  EXPECT_EQ(c.city, "Springfield");
  EXPECT_EQ(c.security_text, "110");
  EXPECT_EQ(c.minutes_left, 60);
  EXPECT_EQ(p.state.color_enabled, 1);
  EXPECT_EQ(c.user_record, 42);
  EXPECT_EQ(c.com_port, 2);
  EXPECT_EQ(c.dte_speed, "38400");
  EXPECT_EQ(c.error_corrected, 1);
  EXPECT_EQ(c.node_text, "7");
}

TEST(Callinfo, SpeedCodes) {
  // Code 5 makes the call local by itself. An unknown code, a number or a letter, leaves the speed
  // empty and is no error.
  const std::pair<std::string, std::string> cases[] = {
      {"0", "2400"},  {"1", "300"},   {"2", "1200"}, {"3", "9600"},
      {"4", "19200"}, {"5", "Local"}, {"6", ""},     {"X", ""}};
  for (const auto& [code, speed] : cases) {
    auto lines = callinfo_lines();
    lines[1] = code;
    EXPECT_EQ(parse(join(lines), DropFileKind::CALLINFO_BBS).caller.connect_speed, speed) << code;
  }
}

TEST(Callinfo, Line29StartingWithLMakesTheCallLocalWhateverLine30Says) {
  auto lines = callinfo_lines();
  lines[28] = "LOCAL";
  const Parsed p = parse(join(lines), DropFileKind::CALLINFO_BBS);
  EXPECT_EQ(p.caller.connect_speed, "Local");
  EXPECT_EQ(p.caller.com_port, 2);
}

TEST(Callinfo, ColorOrMono) {
  for (const auto& [line, color] :
       std::vector<std::pair<std::string, std::uint16_t>>{{"COLOR", 1}, {"MONO", 0}, {"", 0}}) {
    auto lines = callinfo_lines();
    lines[5] = line;
    EXPECT_EQ(parse(join(lines), DropFileKind::CALLINFO_BBS).state.color_enabled, color) << line;
  }
}

// --- GENERIC.SYS ---

TEST(GenericSys, TakesThePortAndTheMinutesOnly) {
  const Parsed p = parse(join(generic_lines()), DropFileKind::GENERIC_SYS);
  EXPECT_EQ(p.caller.com_port, 1);
  EXPECT_EQ(p.caller.minutes_left, 60);
  // The file does have a name on its first line, but the reader does not take it. The speed stays
  // empty as well, because this format gives none for a remote call.
  EXPECT_EQ(p.caller.user_name, "");
  EXPECT_EQ(p.caller.city, "");
  EXPECT_EQ(p.caller.dte_speed, "");
  EXPECT_EQ(p.caller.connect_speed, "");
}

TEST(GenericSys, Com0IsLocalAndTheMinutesAreStillRead) {
  auto lines = generic_lines();
  lines[1] = "COM0:";
  const Parsed p = parse(join(lines), DropFileKind::GENERIC_SYS);
  EXPECT_EQ(p.caller.connect_speed, "Local");
  // No line is passed over for COM0 in this format: the minutes follow the port line directly,
  // whatever the port is.
  EXPECT_EQ(p.caller.minutes_left, 60);
}

// --- DOOR32.SYS ---

TEST(Door32Sys, SynchronetsSocketEntryFillsEveryFieldTheDoorTakes) {
  const Parsed p = parse(test::Door32Sys::synchronet().text(), DropFileKind::DOOR32_SYS);
  ASSERT_EQ(p.result, DOOR_OK);
  const CallerInfo& c = p.caller;
  EXPECT_EQ(c.comm_type, COMM_TELNET);
  EXPECT_EQ(c.comm_handle, 11);
  // The port stays 0 although the call is remote, because the file names a handle and not a COM
  // port.
  EXPECT_EQ(c.com_port, 0);
  // One line, the third, fills both speeds.
  EXPECT_EQ(c.connect_speed, "38400");
  EXPECT_EQ(c.dte_speed, "38400");
  EXPECT_EQ(c.user_record, 7);
  EXPECT_EQ(c.user_name, "NIGHTOWL");  // the alias, as other callers know the caller
  EXPECT_EQ(c.security_level, 90);
  EXPECT_EQ(c.security_text, "90");
  EXPECT_EQ(c.minutes_left, 45);
  EXPECT_EQ(c.node_text, "1");
  EXPECT_EQ(c.city, "");  // DOOR32.SYS names no city
  EXPECT_EQ(p.state.color_enabled, 1);
  EXPECT_EQ(p.state.ansi_enabled, 1);
  EXPECT_EQ(p.state.local_display_on, 1);
}

TEST(Door32Sys, TheAliasNamesTheCallerUnlessItIsEmptyOrTheRealNameIsAskedFor) {
  struct Case {
    std::string real, alias;
    bool use_real_name;
    std::string user_name;
  };
  // An alias made of blanks counts as empty. The fallback works both ways: a missing alias gives
  // the real name, and a missing real name gives the alias even when the real name was asked for.
  // Whichever is chosen is cut to 25 characters, as the two rows of long names show.
  const Case cases[] = {
      {"Dana Whitlock", "NIGHTOWL", false, "NIGHTOWL"},
      {"Dana Whitlock", "", false, "Dana Whitlock"},
      {"Dana Whitlock", "   ", false, "Dana Whitlock"},
      {"Dana Whitlock", "NIGHTOWL", true, "Dana Whitlock"},
      {"", "NIGHTOWL", true, "NIGHTOWL"},  // no real name to take: the alias stands in
      {"", "", false, ""},
      {std::string(30, 'R'), std::string(26, 'A'), false, std::string(25, 'A')},
      {std::string(30, 'R'), "", false, std::string(25, 'R')},
  };
  for (const Case& k : cases) {
    const std::string bytes = test::Door32Sys::synchronet().set(6, k.real).set(7, k.alias).text();
    const Parsed p = parse(bytes, DropFileKind::DOOR32_SYS, {}, {.use_real_name = k.use_real_name});
    EXPECT_EQ(p.caller.user_name, k.user_name)
        << '"' << k.real << "\" \"" << k.alias << "\" " << k.use_real_name;
  }
}

TEST(Door32Sys, TheCommTypeAndHandleAreKeptAndTypeZeroIsALocalCall) {
  struct Case {
    std::string type, handle;
    int comm_type, comm_handle;
    std::string connect_speed;
  };
  // The comm type decides about a local call and the handle has no say in it: type 0 with handle 3
  // is still local. Blanks around a number are ignored. An empty handle, a word, a negative number
  // or one above 2147483647, the largest 32-bit int, becomes -1, which means no handle.
  const Case cases[] = {
      {"2", "11", COMM_TELNET, 11, "38400"},
      {"2", "-1", COMM_TELNET, -1, "38400"},  // ENiGMA, either mode
      {"1", "5", COMM_SERIAL, 5, "38400"},
      {"0", "-1", COMM_LOCAL, -1, "Local"},  // Synchronet's standard I/O entry
      {"0", "3", COMM_LOCAL, 3, "Local"},
      {" 2", " 12 ", COMM_TELNET, 12, "38400"},
      {"2", "", COMM_TELNET, -1, "38400"},
      {"2", "none", COMM_TELNET, -1, "38400"},
      {"2", "-5", COMM_TELNET, -1, "38400"},
      // A handle too big for a descriptor is none, never another descriptor that a shorter
      // reading could make of it (4294967307 is 11 past 2 to the 32nd).
      {"2", "4294967307", COMM_TELNET, -1, "38400"},
      {"2", "2147483648", COMM_TELNET, -1, "38400"},
      {"2", "2147483647", COMM_TELNET, 2147483647, "38400"},
  };
  for (const Case& k : cases) {
    const std::string bytes = test::Door32Sys::synchronet().set(1, k.type).set(2, k.handle).text();
    const Parsed p = parse(bytes, DropFileKind::DOOR32_SYS);
    EXPECT_EQ(p.caller.comm_type, k.comm_type) << k.type << " " << k.handle;
    EXPECT_EQ(p.caller.comm_handle, k.comm_handle) << k.type << " " << k.handle;
    EXPECT_EQ(p.caller.connect_speed, k.connect_speed) << k.type << " " << k.handle;
    EXPECT_EQ(p.caller.dte_speed, "38400") << k.type << " " << k.handle;
    EXPECT_EQ(p.caller.com_port, 0) << k.type << " " << k.handle;
  }
}

TEST(Door32Sys, EmulationZeroIsACallerWithoutColourAndOneToFourAColourCaller) {
  // Colour needs a number from 1 to 4; a higher number, a negative one, an empty line or a word
  // gives none.
  const std::pair<std::string, std::uint16_t> cases[] = {
      {"0", 0}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}, {"5", 0}, {"-1", 0}, {"", 0}, {"ANSI", 0}};
  for (const auto& [emulation, colour] : cases) {
    const std::string bytes = test::Door32Sys::synchronet().set(10, emulation).text();
    const Parsed p = parse(bytes, DropFileKind::DOOR32_SYS);
    EXPECT_EQ(p.state.color_enabled, colour) << emulation;
    EXPECT_EQ(p.state.ansi_enabled, colour) << emulation;
    DoorState ansi_before;
    // Starting from 1 tells keeping the flag apart from clearing it; from the default of 0, an
    // emulation of 0 would give the same answer either way.
    ansi_before.ansi_enabled = 1;  // the reader only ever raises it
    EXPECT_EQ(parse(bytes, DropFileKind::DOOR32_SYS, ansi_before).state.ansi_enabled, 1)
        << emulation;
  }
}

TEST(Door32Sys, TextsAreCutToTheirWidths) {
  const std::string bytes = test::Door32Sys::enigma()
                                .set(3, "115200")
                                .set(8, "1234567")
                                .set(9, "99999")
                                .set(11, "1024")
                                .text();
  const Parsed p = parse(bytes, DropFileKind::DOOR32_SYS);
  EXPECT_EQ(p.caller.connect_speed, "11520");
  EXPECT_EQ(p.caller.dte_speed, "11520");
  EXPECT_EQ(p.caller.security_text, "12345");
  EXPECT_EQ(p.caller.minutes_left, 32767);  // a caller without a limit keeps a long time
  EXPECT_EQ(p.caller.node_text, "102");
  EXPECT_EQ(p.caller.node_line, "1024");  // whole, so the node is named 1024 to the sysop's tools
  expect_within_widths(p.caller);
}

TEST(Door32Sys, AShortFileLeavesTheFieldsOfItsMissingLinesAsTheyWere) {
  const Parsed two = parse("2\n11\n", DropFileKind::DOOR32_SYS);
  ASSERT_EQ(two.result, DOOR_OK);
  EXPECT_EQ(two.caller.comm_handle, 11);
  EXPECT_EQ(two.caller.connect_speed, "");
  EXPECT_EQ(two.caller.user_name, "");
  EXPECT_EQ(two.caller.node_text, "   ");
  EXPECT_EQ(two.state.color_enabled, 0);

  // The file ends after the real name: it names the caller.
  const Parsed six = parse("2\n11\n38400\nBBS\n7\nDana Whitlock\n", DropFileKind::DOOR32_SYS);
  EXPECT_EQ(six.caller.user_name, "Dana Whitlock");
  EXPECT_EQ(six.caller.minutes_left, 0);
}

// --- Lines as the reader splits them ---

TEST(LineReader, SplitsAtCrLfAndLfKeepsLoneCrAndStopsAt1Ah) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A lone CR inside a line is kept as text. 1Ah ends the whole text, but characters before it on
  // the same line still form a line. The sample with 1Ah before a B is written as two literals
  // because B is a hex digit and would otherwise join the escape; the one with a NUL gives its
  // length of 6 because a plain literal would end there.
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},  // a last line without its line end still counts
      {"A\rB\r\n", {"A\rB"}},
      {"A\r\nB\r", {"A", "B"}},  // the text's last CR is dropped
      {"A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"A\r\nB\x1A\r\nC", {"A", "B"}},
      {std::string("A\0B\r\nC", 6), {"A", "C"}},  // a line is seen up to its NUL
      {"\r\n\r\n", {"", ""}},
      {"\x1A", {}},
      {"\r", {}},
  };
  for (const Case& k : cases) {
    // A new reader for each case starts without lines or a position left from the one before.
    LineReader reader;
    reader.split(k.bytes);
    std::vector<std::string> got;
    while (const auto line = reader.take()) got.emplace_back(*line);
    // PrintToString makes the control bytes visible in a failure message.
    EXPECT_EQ(got, k.lines) << ::testing::PrintToString(k.bytes);
  }
}

TEST(LineReader, TakesNothingPastTheEndOfTheText) {
  LineReader reader;
  reader.split("A\r\n");
  // Skipping ten lines of a text that has one stops at the end, and lines_taken counts the one
  // real line, not the ten asked for.
  reader.skip(10);
  EXPECT_FALSE(reader.take().has_value());
  EXPECT_EQ(reader.lines_taken(), 1u);
}

TEST(DropFiles, LfLineEndsReadTheSameAsCrLf) {
  for (const auto& [kind, lines] : text_kinds()) {
    const Parsed dos = parse(join(lines), kind);
    // The count has to be given so that the line end after it can be changed; the value is the
    // same as the default and takes every line.
    const Parsed unix = parse(join(lines, ~std::size_t{0}, "\n"), kind);
    EXPECT_EQ(unix.caller.user_name, dos.caller.user_name);
    EXPECT_EQ(unix.caller.connect_speed, dos.caller.connect_speed);
    EXPECT_EQ(unix.caller.com_port, dos.caller.com_port);
    EXPECT_EQ(unix.caller.minutes_left, dos.caller.minutes_left);
    EXPECT_EQ(unix.state.color_enabled, dos.state.color_enabled);
  }
}

// --- Files shorter than their format, and bad bytes ---

TEST(DropFiles, AShortDoorSysLeavesTheFieldsOfItsMissingLinesAtTheirStart) {
  const Parsed p = parse(join(door_sys_lines(), 10), DropFileKind::DOOR_SYS);
  ASSERT_EQ(p.result, DOOR_OK);
  EXPECT_EQ(p.caller.user_name, "John Caller");
  EXPECT_EQ(p.caller.city, "");
  EXPECT_EQ(p.caller.security_text, "");
  EXPECT_EQ(p.caller.minutes_left, 0);
  EXPECT_EQ(p.caller.user_record, 0);
  EXPECT_EQ(p.state.color_enabled, 0);

  const Parsed three = parse("COM1:\r\n2400\r\n8", DropFileKind::DOOR_SYS);
  EXPECT_EQ(three.caller.connect_speed, "2400");
  EXPECT_EQ(three.caller.node_text, "   ");
  EXPECT_EQ(three.state.local_display_on, 1);  // no line 6: the local screen stays on
}

// Every prefix of a real file of each kind, cut at every byte, reads without a fault.
TEST(DropFiles, EveryTruncationOfEachKindReadsSafely) {
  for (const auto& [kind, lines] : text_kinds()) {
    const std::string whole = join(lines);
    // The sizes run from nothing to the whole text. An empty text is the one case that fails; a
    // single byte is already enough for DOOR_OK.
    for (std::size_t size = 0; size <= whole.size(); ++size) {
      const Parsed p = parse(std::string_view(whole).substr(0, size), kind);
      EXPECT_EQ(p.result, size == 0 ? DOOR_ERR_READ : DOOR_OK) << size;
      expect_within_widths(p.caller);
    }
  }
}

TEST(DropFiles, BinaryBytesAreCutAtNulEndAt1AhAndOtherwiseKept) {
  auto lines = door_sys_lines();
  // The length of 5 is needed to get the NUL and the hn behind it into the string.
  lines[9] = std::string("Jo\0hn", 5);
  lines[10] = "\xFF\xFE\x80";
  const Parsed p = parse(join(lines), DropFileKind::DOOR_SYS);
  EXPECT_EQ(p.caller.user_name, "Jo");
  EXPECT_EQ(p.caller.city, "\xFF\xFE\x80");
  EXPECT_EQ(p.caller.minutes_left, 60);

  lines[12] = "\x1A";  // the text ends inside line 13
  const Parsed cut = parse(join(lines), DropFileKind::DOOR_SYS);
  EXPECT_EQ(cut.caller.city, "\xFF\xFE\x80");
  EXPECT_EQ(cut.caller.minutes_left, 0);
  EXPECT_EQ(cut.caller.security_text, "");
}

TEST(DropFiles, LinesOf100KbAreCutToTheirFields) {
  for (const auto& [kind, lines] : text_kinds()) {
    // A text of nines is still a valid start for the numbers: the minutes take five of them,
    // 99999, and are held at 32767. The fourth character is a 9 too, so the port line gives a port
    // and not a local call.
    std::vector<std::string> huge(lines.size(), std::string(100 * 1024, '9'));
    const Parsed p = parse(join(huge), kind);
    ASSERT_EQ(p.result, DOOR_OK);
    expect_within_widths(p.caller);
    EXPECT_EQ(p.caller.minutes_left, 32767);
  }
}

// --- Reading the file ---

TEST(ReadTextDropFile, ReadsTheFileAndSetsTheLogonTime) {
  TempDir dir;
  const fs::path path = dir.write("DOOR.SYS", join(door_sys_lines()));
  CallerInfo caller;
  DoorState state;
  // The logon time is handed in by the caller of the function and does not come from the file.
  ASSERT_EQ(read_text_drop_file(path, DropFileKind::DOOR_SYS, caller, state, "12:34"), DOOR_OK);
  EXPECT_EQ(caller.user_name, "John Caller");
  EXPECT_EQ(caller.logon_time, "12:34");
}

TEST(ReadTextDropFile, FailuresHaveTheirCodes) {
  TempDir dir;
  const fs::path empty = dir.write("empty.sys", "");
  // This file has bytes but no text before its 1Ah, so it counts as empty just like the one of no
  // length.
  const fs::path only_eof = dir.write("eof.sys", "\x1A\r\n");
  fs::create_directory(dir.path / "folder.sys");
  const fs::path huge = dir.path / "huge.sys";
  // The temporary stream is closed at the end of this statement, so the file exists and is free
  // before it is resized on the next line.
  std::ofstream(huge).put('x');
  // One byte over the limit is enough for DOOR_ERR_MEMORY, a code of its own beside the ones for
  // opening and reading.
  fs::resize_file(huge, LineReader::kMaxFileBytes + 1);  // sparse: costs no disk
  const std::pair<fs::path, DoorOpenResult> cases[] = {{empty, DOOR_ERR_READ},
                                                       {only_eof, DOOR_ERR_READ},
                                                       {dir.path / "missing.sys", DOOR_ERR_OPEN},
                                                       {dir.path / "folder.sys", DOOR_ERR_OPEN},
                                                       {huge, DOOR_ERR_MEMORY}};
  for (const auto& [path, code] : cases) {
    // Caller and state are made anew for each path, so a failed read cannot leave anything for the
    // next.
    CallerInfo caller;
    DoorState state;
    EXPECT_EQ(read_text_drop_file(path, DropFileKind::DOOR_SYS, caller, state, "12:00"), code)
        << path;
  }
}

TEST(ReadTextDropFile, ATenMegabyteFileOfEachKindReadsWithItsFieldsCut) {
  TempDir dir;
  std::string big;
  // A line has 4007 bytes, so about 2617 of them reach ten megabytes. The size is below
  // kMaxFileBytes, as the DOOR_OK for each kind shows.
  big.reserve(10u << 20);
  while (big.size() < (10u << 20)) big += "COM1:" + std::string(4000, 'x') + "\r\n";
  const fs::path path = dir.write("big.sys", big);
  // The same bytes are read as each kind in turn; the sample lines are not used here, just the
  // kind.
  for (const auto& sample : text_kinds()) {
    CallerInfo caller;
    DoorState state;
    ASSERT_EQ(read_text_drop_file(path, sample.first, caller, state, "12:00"), DOOR_OK);
    expect_within_widths(caller);
  }
}

TEST(ReadTextDropFile, PrereadOpensNothingAndKeepsWhatTheGameFilled) {
  CallerInfo caller;
  caller.com_port = 2;
  caller.minutes_left = 45;
  caller.connect_speed = "38400";
  DoorState state;
  // The path leads nowhere, so DOOR_OK is possible only if the file is not opened. The logon time
  // is the one thing the function still fills in for the caller.
  ASSERT_EQ(
      read_text_drop_file("/nonexistent/DOOR.SYS", DropFileKind::PREREAD, caller, state, "09:15"),
      DOOR_OK);
  EXPECT_EQ(caller.com_port, 2);
  EXPECT_EQ(caller.minutes_left, 45);
  EXPECT_EQ(caller.logon_time, "09:15");
  EXPECT_EQ(state.local_display_on, 1);
}

}  // namespace
}  // namespace qpool::door
