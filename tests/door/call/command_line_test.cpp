// The door's options are taken out of the command line wherever they stand; the words left keep
// the places a BBS's door entry gives them.
#include "door/call/command_line.hpp"

#include <gtest/gtest.h>

namespace qpool::door {
namespace {

using Words = std::vector<std::string>;

// The four lines hold the same three words with options put in at different places. A failed
// ASSERT leaves the test at once, so words and settings are compared just for lines that read
// without error.
TEST(CommandLine, OptionsBeforeBetweenAndAfterTheWordsLeaveTheWordsInTheirPlaces) {
  const Words expected = {"qpool", "DOOR.SYS", "PORT:F:1"};
  const Words lines[] = {
      {"qpool", "--stdio", "DOOR.SYS", "PORT:F:1"},
      {"qpool", "DOOR.SYS", "--stdio", "PORT:F:1"},
      {"qpool", "DOOR.SYS", "PORT:F:1", "--stdio"},
      {"qpool", "--verbose", "DOOR.SYS", "--stdio", "PORT:F:1", "--utf8"},
  };
  for (const Words& args : lines) {
    const CommandLineResult read = read_command_line(args);
    ASSERT_EQ(read.error, "") << args[1];
    EXPECT_EQ(read.line.words, expected) << args[1];
    EXPECT_TRUE(read.line.options.stdio) << args[1];
    // port_word counts words, not arguments: in the fourth line PORT:F:1 stands at argument index
    // 4, yet it is word 2 once the options are taken out.
    EXPECT_EQ(read.line.port_word(), "PORT:F:1") << args[1];
  }
}

TEST(CommandLine, EachOptionSetsItsOwnSetting) {
  // --stdio is missing here, so the false stdio below shows that none of these options switches it
  // on as a side effect.
  const CommandLineResult read = read_command_line(Words{
      "qpool", "--connect=2323", "--drop-file=/bbs/node1/door32.sys", "--telnet", "--utf8",
      "--home-after-clear", "--real-name", "--local-screen", "--verbose", "--help", "--version"});
  ASSERT_EQ(read.error, "");
  const DoorOptions& o = read.line.options;
  EXPECT_EQ(o.connect_port, 2323);
  EXPECT_EQ(o.drop_file, "/bbs/node1/door32.sys");
  EXPECT_FALSE(o.stdio);
  EXPECT_TRUE(o.telnet && o.utf8 && o.home_after_clear && o.real_name && o.local_screen &&
              o.verbose && o.help && o.version);
  // The program's name counts as a word and stays at index 0; with no word after it, port_word has
  // nothing to return.
  EXPECT_EQ(read.line.words, Words{"qpool"});
  EXPECT_EQ(read.line.port_word(), std::nullopt);
}

TEST(CommandLine, NoOptionsLeavesEverySettingOff) {
  const CommandLineResult read = read_command_line(Words{"qpool", "X", "PORT:3F8:4"});
  ASSERT_EQ(read.error, "");
  const DoorOptions& o = read.line.options;
  EXPECT_FALSE(o.connect_port || o.drop_file || o.stdio || o.telnet || o.utf8 ||
               o.home_after_clear || o.real_name || o.local_screen || o.verbose || o.help ||
               o.version);
}

TEST(CommandLine, AWrongOptionIsOneLineNamingIt) {
  // The port range is tried just outside both ends, at 0 and 65536; a missing value, an empty one,
  // a trailing letter and a minus sign get the same message.
  const std::pair<Words, std::string> cases[] = {
      {{"qpool", "X", "--colour"}, "unknown option --colour (qpool --help lists the options)"},
      {{"qpool", "--stdio=yes"}, "--stdio takes no value"},
      {{"qpool", "--connect"}, "--connect needs a TCP port, 1 to 65535: --connect=PORT"},
      {{"qpool", "--connect="}, "--connect needs a TCP port, 1 to 65535: --connect=PORT"},
      {{"qpool", "--connect=0"}, "--connect needs a TCP port, 1 to 65535: --connect=PORT"},
      {{"qpool", "--connect=65536"}, "--connect needs a TCP port, 1 to 65535: --connect=PORT"},
      {{"qpool", "--connect=23x"}, "--connect needs a TCP port, 1 to 65535: --connect=PORT"},
      {{"qpool", "--connect=-5"}, "--connect needs a TCP port, 1 to 65535: --connect=PORT"},
      {{"qpool", "--drop-file="}, "--drop-file needs the drop file's path: --drop-file=PATH"},
      // An option's own bytes never break the line or reach the terminal as controls.
      {{"qpool", "--col\nour\x1b[2J\x7f"},
       "unknown option --col\\x0Aour\\x1B[2J\\x7F (qpool --help lists the options)"},
  };
  for (const auto& [args, error] : cases) {
    EXPECT_EQ(read_command_line(args).error, error) << args.back();
  }
}

TEST(CommandLine, ALoneDoubleDashEndsTheOptionsAndASingleDashIsAWord) {
  const CommandLineResult read =
      read_command_line(Words{"qpool", "--utf8", "--", "--stdio", "-x", "PORT:F:1"});
  ASSERT_EQ(read.error, "");
  EXPECT_TRUE(read.line.options.utf8);
  EXPECT_FALSE(read.line.options.stdio);
  // The bare -- is itself dropped, and --stdio behind it is kept as a word. The extra parentheses
  // are needed because the preprocessor would split the macro's arguments at the commas inside the
  // braces.
  EXPECT_EQ(read.line.words, (Words{"qpool", "--stdio", "-x", "PORT:F:1"}));
}

}  // namespace
}  // namespace qpool::door
