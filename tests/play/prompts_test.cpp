// The yes/no reader and the formatted output that the confirmation and review screens share.
#include "play/prompts.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "pool/program_end.hpp"
#include "support/sim_door.hpp"

namespace qpool {
namespace {

// The line and the session both work on sim, so it is declared first and built before them. The
// constructor takes away what wiring the line has already sent, so a later take_sent returns the
// test's own output.
class Prompts : public ::testing::Test {
 protected:
  Prompts() : fossil(sim.wire_remote()), session(sim.door) { fossil.take_sent(); }

  test::SimDoor sim;
  sim::SimFossil& fossil;
  Session session;
};

struct YesNoCase {
  const char* keys;
  std::uint16_t answer;
  char last_key;
  const char* left;  // keys still waiting after the answer
};

// Each case gets its own door and session, as "yn" leaves an n waiting that the next case would
// read. In "x1 ?n" the x, 1, blank and ? are passed over and n gives 0. last_key holds the
// deciding key in upper case, or the carriage return for Enter.
TEST_F(Prompts, AskYesNoTakesTheFirstYesEnterOrNo) {
  const YesNoCase cases[] = {
      {"y", 1, 'Y', ""},   {"Y", 1, 'Y', ""},       {"\r", 1, '\r', ""},   {"n", 0, 'N', ""},
      {"N", 0, 'N', ""},   {"xy", 1, 'Y', ""},      {"x1 ?n", 0, 'N', ""}, {"yn", 1, 'Y', "n"},
      {"ny", 0, 'N', "y"}, {"\x1b\by", 1, 'Y', ""},
  };
  for (const YesNoCase& c : cases) {
    test::SimDoor fresh;
    sim::SimFossil& line = fresh.wire_remote();
    Session s(fresh.door);
    line.type(c.keys);
    EXPECT_EQ(ASK_YES_NO(s), c.answer) << c.keys;
    EXPECT_EQ(s.last_key, c.last_key) << c.keys;
    EXPECT_EQ(line.sent, "") << "it shows nothing itself";
    std::string left;
    while (fresh.door.comm().comm_rx_count() != 0) {
      left += static_cast<char>(fresh.door.comm().comm_get_byte());
    }
    EXPECT_EQ(left, c.left) << c.keys;
  }
}

// The second key decides: the answer comes when it arrives, not before.
TEST_F(Prompts, AskYesNoAnswersYesAfterXThenY) {
  sim.machine.type_at(1000, "x");
  sim.machine.type_at(5000, "y");
  EXPECT_EQ(ASK_YES_NO(session), 1);
  EXPECT_GE(sim.machine.clock().now_ms(), 5000U);
  EXPECT_EQ(session.last_key, 'Y');
}

TEST_F(Prompts, AskYesNoPassesOverExtendedLocalKeys) {
  sim.machine.press(0x4800);  // up arrow, which no sysop function takes
  sim.machine.press(0x3100);  // Alt-N: scan code of N, no ASCII
  sim.machine.type("N");
  EXPECT_EQ(ASK_YES_NO(session), 0);
}

TEST_F(Prompts, AskYesNoEndsTheProgramWithCodeOneWhenTheCallEnds) {
  // The clock event sets call_ended in the middle of the wait, with no key typed. The reader has
  // to look at the flag while it waits, and it leaves at that same millisecond.
  sim.machine.clock().at(3000, [this] { sim.door.state().call_ended = 1; });
  try {
    ASK_YES_NO(session);
    FAIL() << "an answer was returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 1);
  }
  EXPECT_EQ(sim.machine.clock().now_ms(), 3000U);
}

TEST_F(Prompts, AskYesNoEndsEvenWithAnAnswerWaitingOnceTheCallEnded) {
  // The flag counts before the key: a y already in the line must not confirm anything once the
  // call has ended.
  fossil.type("y");
  sim.door.state().call_ended = 1;
  EXPECT_THROW(ASK_YES_NO(session), ProgramEnd);
}

TEST_F(Prompts, PrintToDoorFormatsAndSends) {
  PRINT_TO_DOOR(sim.door, "%d\r\n", 42);
  PRINT_TO_DOOR(sim.door, "%s has %d%%", "JOHN", -7);
  PRINT_TO_DOOR(sim.door, "%d", INT_MIN);
  EXPECT_EQ(fossil.take_sent(), "42\r\nJOHN has -7%-2147483648");
  EXPECT_EQ(sim.machine.row_text(1).substr(0, 2), "42");
}

struct CutCase {
  std::size_t length;
  std::size_t sent;
};

TEST_F(Prompts, PrintToDoorCutsALongerResultAt83Characters) {
  const CutCase cases[] = {{0, 0}, {82, 82}, {83, 83}, {84, 83}, {200, 83}, {5000, 83}};
  for (const CutCase& c : cases) {
    const std::string text(c.length, 'x');
    PRINT_TO_DOOR(sim.door, "%s", text.c_str());
    EXPECT_EQ(fossil.take_sent(), std::string(c.sent, 'x')) << c.length;
  }
  // The limit is on the formatted result, not on an argument: 81 letters and 12345 make 86
  // characters, so the last three digits are lost.
  PRINT_TO_DOOR(sim.door, "%s%d", std::string(81, 'a').c_str(), 12345);
  EXPECT_EQ(fossil.take_sent(), std::string(81, 'a') + "12");
}

}  // namespace
}  // namespace qpool
