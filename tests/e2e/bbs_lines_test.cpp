// The real door on the lines today's Linux BBSes hand a native door, each as the BBS hands it:
// Synchronet's socket mode (a loopback socket at descriptor 11, standard I/O on /dev/null) and
// standard I/O mode (a cooked pty the door leads, with a DOOR32.SYS of type 0 or a DOOR.SYS naming
// COM1), ENiGMA's standard I/O (DOOR32.SYS type 2, no handle) and socket mode (the door connects
// back; its standard I/O a pty nobody reads), and a caller's own telnet client, straight or through
// a BBS's relay. Drop files are written as those BBSes write them: LF line ends, in a node's own
// folder, named on the command line. Each call is played to the farewell, and a hang-up ends the
// door within about a second.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "support/demo_call.hpp"
#include "support/drop_file_text.hpp"
#include "support/line_run.hpp"

namespace qpool::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct BbsLine {
  const char* name;
  CallerLine line;
  const char* drop_file;  // written in the pool's folder; named with --drop-file
  std::string drop_text;
  std::vector<std::string> args = {};
};
void PrintTo(const BbsLine& line, std::ostream* out) { *out << line.name; }

std::string synchronet_door32(const char* type, const char* handle) {
  return Door32Sys::synchronet().set(1, type).set(2, handle).set(7, "DANA WHITLOCK").text();
}

std::string enigma_door32() {
  return Door32Sys::enigma().set(6, "Dana Whitlock").set(7, "DANA WHITLOCK").text("\r\n");
}

std::string door_sys_com1_lf() { return DoorSys::remote("COM1:", "DANA WHITLOCK").text(52, "\n"); }

const BbsLine kLines[] = {
    {"SynchronetSocket", CallerLine::SOCKET_AT_HANDLE, "node1/DOOR32.SYS",
     synchronet_door32("2", "11")},
    {"SynchronetStdioDoor32", CallerLine::PTY_ON_STDIO, "node1/DOOR32.SYS",
     synchronet_door32("0", "-1")},
    {"SynchronetStdioDoorSysCom1", CallerLine::PTY_ON_STDIO, "node1/DOOR.SYS", door_sys_com1_lf()},
    {"EnigmaStdio", CallerLine::PTY_ON_STDIO, "drop/node2/door32.sys", enigma_door32()},
    {"EnigmaSocket", CallerLine::CONNECT_BACK, "drop/node2/door32.sys", enigma_door32()},
    {"SocketOnStdioDoorSysCom1", CallerLine::SOCKET_ON_STDIO, "node1/DOOR.SYS", door_sys_com1_lf()},
};

class BbsLineCall : public ::testing::TestWithParam<BbsLine> {
 protected:
  BbsLineCall() {
    const BbsLine& line = GetParam();
    pool_.write(line.drop_file, line.drop_text);
  }
  LineOptions options() const {
    const BbsLine& line = GetParam();
    std::vector<std::string> args = {std::string("--drop-file=") + line.drop_file, "X"};
    args.insert(args.end(), line.args.begin(), line.args.end());
    return {.dir = pool_.path(), .args = args, .env = {}, .line = line.line};
  }

  DemoPool pool_{"COM1:"};
};

TEST_P(BbsLineCall, IsPlayedToTheFarewell) {
  const auto before = pool_.files();
  LineRun run(options());
  ASSERT_TRUE(reach_make_selections(run));
  ASSERT_TRUE(pick_and_leave(run));
  expect_ended_at_the_farewell(run, pool_, before);
  EXPECT_EQ(run.errors(), "") << "nothing on standard error during a call but real errors";
  // The terminal the BBS started the door on carries the caller: no sysop's screen is drawn there.
  EXPECT_EQ(run.output().find("ALT-H=Help"), std::string::npos);
}

// The caller hangs up at a prompt: the socket's end of file, or the pty's other side closing
// (SIGHUP comes with it on a BBS's pty, as the kernel sends it to the session's leader).
TEST_P(BbsLineCall, AHangUpEndsTheDoorWithinAboutASecond) {
  const auto before = pool_.files();
  LineRun run(options());
  ASSERT_TRUE(reach_make_selections(run));
  const auto start = Clock::now();
  run.hang_up();
  const PtyExit end = run.wait_exit(20s);
  const auto took = Clock::now() - start;
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_LT(took, 2500ms);
  EXPECT_EQ(changed_files(before, pool_.files()), "");
  EXPECT_TRUE(run.session_gone());
}

// The same in the title screen's pause, where the door reads no key: the pause ends with the call.
TEST_P(BbsLineCall, AHangUpDuringAPauseEndsTheDoorWithinAboutASecond) {
  LineRun run(options());
  ASSERT_TRUE(run.wait_for("p r e s e n t s")) << run.screen().text();
  const auto start = Clock::now();
  run.hang_up();
  const PtyExit end = run.wait_exit(20s);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1) << run.errors();
  EXPECT_LT(Clock::now() - start, 2500ms);
}

INSTANTIATE_TEST_SUITE_P(Bbs, BbsLineCall, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// A BBS that started the door on a pty of its own sends SIGHUP when its caller hangs up.
TEST(BbsLineSignals, SighupOnABbsPtyEndsTheDoorWithinAboutASecond) {
  DemoPool pool("COM1:");
  pool.write("node1/DOOR.SYS", door_sys_com1_lf());
  LineRun run({.dir = pool.path(),
               .args = {"--drop-file=node1/DOOR.SYS"},
               .env = {},
               .line = CallerLine::PTY_ON_STDIO});
  ASSERT_TRUE(reach_make_selections(run));
  const auto start = Clock::now();
  run.send_signal(SIGHUP);
  const PtyExit end = run.wait_exit(20s);
  EXPECT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.code, 1);
  EXPECT_LT(Clock::now() - start, 2500ms);
}

// A caller's own telnet client: the door speaks telnet itself (--telnet, as when the BBS hands over
// the caller's own socket), or a BBS's relay speaks it and the door gets the bare bytes. Either way
// a team name's 0FFh reaches the caller's terminal as one byte.
struct TelnetWay {
  const char* name;
  CallerLine line;
  std::vector<std::string> args;
};
void PrintTo(const TelnetWay& way, std::ostream* out) { *out << way.name; }

const TelnetWay kTelnetWays[] = {
    {"DoorSpeaksTelnet", CallerLine::TELNET_CLIENT, {"--telnet"}},
    {"BbsRelaysTelnet", CallerLine::TELNET_THROUGH_RELAY, {}},
};

class TelnetCall : public ::testing::TestWithParam<TelnetWay> {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "no telnet client installed";
    pool_.write("node1/DOOR32.SYS", synchronet_door32("2", "11"));
    pool_.write("3.DAT",
                "WEEK 3 - SEPTEMBER 20\r\n"
                "Granite Ridge Miners,Quorvandale\xffOtters\r\n"
                "Harrow Bay Pilots,Thornbury Knights\r\n"
                "Dunmore Stags,Elmstead Rovers\r\n"
                "Kestrel Falls Hawks,Wexley Comets\r\n");
  }
  DemoPool pool_{"COM1:"};
};

TEST_P(TelnetCall, IsPlayedToTheFarewellWithAnFFArrivingAsOneByte) {
  std::vector<std::string> args = {"--drop-file=node1/DOOR32.SYS"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto before = pool_.files();
  LineRun run({.dir = pool_.path(), .args = args, .env = {}, .line = GetParam().line});
  ASSERT_TRUE(reach_make_selections(run));
  EXPECT_TRUE(run.screen().shows("Quorvandale\u00a0Otters")) << run.screen().text();
  EXPECT_NE(run.output().find("Quorvandale\xffOtters"), std::string::npos);
  EXPECT_EQ(run.output().find("\xff\xff"), std::string::npos) << "an FF reached the caller twice";
  ASSERT_TRUE(pick_and_leave(run));
  expect_ended_at_the_farewell(run, pool_, before);
}

INSTANTIATE_TEST_SUITE_P(Bbs, TelnetCall, ::testing::ValuesIn(kTelnetWays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qpool::test
