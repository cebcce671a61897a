#pragma once
// Drop files as BBSes write them, for the tests: a full 52-line DOOR.SYS that each test changes
// only where it matters to it.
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

}  // namespace qpool::test
