#pragma once
// Drop files as BBSes write them, for the tests: a full 52-line DOOR.SYS and an 11-line DOOR32.SYS
// that each test changes only where it matters to it.
#include <string>
#include <string_view>
#include <vector>

namespace qpool::test {

class DoorSys {
 public:
  // A remote caller on `com`, named `name`, with colour graphics and 60 minutes left.
  static DoorSys remote(std::string com = "COM2:", std::string name = "John Caller");
  // A local call (COM0:) of `name`.
  static DoorSys local(std::string name) { return remote("COM0:", std::move(name)); }

  // Puts `text` on line `line` (1-based).
  DoorSys& set(int line, std::string text);
  // The first `count` lines (all 52 by default).
  std::vector<std::string> lines(int count = 52) const;
  // The file's bytes: the first `count` lines, each followed by `line_end`.
  std::string text(int count = 52, std::string_view line_end = "\r\n") const;

 private:
  std::vector<std::string> lines_;
};

// DOOR32.SYS: comm type, handle, baud rate, BBS name, user record, real name, alias, security
// level, minutes left, emulation, node.
class Door32Sys {
 public:
  // Synchronet's socket entry for node 1: telnet on the BBS's loopback socket, descriptor 11; it
  // writes LF line ends, as `text()` does by default, in node1/DOOR32.SYS.
  static Door32Sys synchronet();
  // Synchronet's standard I/O entry: comm type 0 (the caller is on the door's terminal), no handle.
  static Door32Sys synchronet_stdio() { return synchronet().set(1, "0").set(2, "-1"); }
  // ENiGMA's entry for node 2, standard I/O or socket alike: telnet with no handle (-1), written as
  // drop/node2/door32.sys.
  static Door32Sys enigma();

  Door32Sys& set(int line, std::string text);
  std::vector<std::string> lines() const { return lines_; }
  std::string text(std::string_view line_end = "\n") const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace qpool::test
