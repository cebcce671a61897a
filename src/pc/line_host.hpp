#pragma once
// Which of the machine's lines carries the call. The program says what its drop file and its port
// option name; the host, which knows the machine's real lines, puts a driver on the line it gives
// the call (a FOSSIL driver on a port, or a UART at an address) and says where the program finds
// it. A machine with no host of lines answers by the drop file and the option alone, and the lines
// are whatever its owner attached (the simulated machine's tests attach their own).
#include <cstdint>
#include <string>

#include "pc/uart16550.hpp"

namespace qpool::pc {

// What the program knows of the caller's line when it opens the call.
struct LineRequest {
  enum class Option : std::uint8_t { NONE, FOSSIL, UART, INVALID };
  bool local_speed = false;       // a drop file whose connect speed says Local (or COM0)
  Option option = Option::NONE;   // the PORT option of the command line, as read
  std::uint16_t fossil_port = 0;  // FOSSIL: the port, from 0
  ComPort uart{0, 0};             // UART: the address and IRQ the option names
  std::uint16_t com_port = 0;     // the drop file's COM number, 0 for none
  // A drop file that names the line by its kind and a descriptor the BBS handed over (DOOR32.SYS:
  // 0 local, 1 serial, 2 telnet; the handle, -1 for none).
  bool names_handle = false;
  int comm_type = 0;
  int comm_handle = -1;
  // Who and where the call is, for a host that shows it elsewhere: the drop file's node number
  // as it stands (blank when it gives none) and the caller's name.
  std::string node_text;
  std::string caller_name;
};

// Where the program finds the line it was given.
struct LineChoice {
  enum class Path : std::uint8_t {
    LOCAL,       // no line: a local call
    FOSSIL,      // a FOSSIL driver on `fossil_port`
    UART,        // the UART at `uart`, named by the option
    COM,         // the UART of the drop file's COM number (none there when it names no port)
    BAD_OPTION,  // the option is malformed: the call cannot be opened
  };
  Path path = Path::LOCAL;
  std::uint16_t fossil_port = 0;
  // UART: the address and IRQ the option names; COM: the standard ones of the COM number, when it
  // is 1 to 4.
  ComPort uart{0, 0};
};

// The choice by the drop file and the option alone: a local speed makes a local call whatever
// the option says, then the option decides, then the drop file's handle (0 local, otherwise the
// FOSSIL driver's port 0) or its COM number.
LineChoice choose_by_drop_file(const LineRequest& request);

class LineHost {
 public:
  virtual ~LineHost() = default;
  // Called once, when the program opens the call, before it looks for its driver.
  virtual LineChoice choose_line(const LineRequest& request) {
    return choose_by_drop_file(request);
  }
};

}  // namespace qpool::pc
