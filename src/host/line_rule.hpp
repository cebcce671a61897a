#pragma once
// The one rule that decides the caller's line on Linux, from what the door's drop file and port
// option say and what the host knows of its own lines; the first match wins:
//   1. --connect=PORT: a socket connected to 127.0.0.1:PORT, on the FOSSIL path as port 0.
//   2. --stdio: standard input and output, on the FOSSIL path as port 0, whatever the drop file
//   says.
//   3. A drop file that hands over a serial or telnet descriptor (DOOR32.SYS type 1 or 2) which was
//      open, as a socket or a terminal, when the door started: that descriptor, as port 0.
//   4. A drop file whose connect speed is Local (or COM0): a local call.
//   5. A PORT option: its FOSSIL port or its UART, on the line rule 7 gives the port.
//   6. A drop file that hands over a serial or telnet line without such a descriptor: standard
//      input and output, as port 0.
//   7. A COM number (or the option's base address or FOSSIL port 1-3): the device QPOOL_COMn names;
//      with no QPOOL_COMn set, standard input and output (Linux BBSes write COM1 for a telnet
//      caller they hand over on standard I/O); set but empty, no line at all. The door never opens
//      a device no setting names.
//   8. A drop file that says the call is local (DOOR32.SYS type 0): a local call, unless the door
//      leads its own session on a terminal that is its standard input and output (a BBS that
//      started it on a pty of its own): then standard input and output, as port 0.
#include <cstdint>
#include <optional>
#include <string>

#include "host/line_map.hpp"
#include "pc/line_host.hpp"

namespace qpool::host {

// What the host knows of its lines when the door asks.
struct LineFacts {
  std::optional<std::uint16_t> connect_port;  // --connect
  bool stdio = false;                         // --stdio
  // The descriptor a drop file hands over, as it stood when the door started.
  enum class Handle : std::uint8_t { NOT_OPEN, SOCKET, TERMINAL, OTHER };
  Handle handle = Handle::NOT_OPEN;
  // The door leads its own session, and its controlling terminal is its standard input and
  // output.
  bool leads_session_on_stdio = false;
  EnvReader env;  // QPOOL_COM1 to QPOOL_COM4
};

// The line the host gives the call, and where the door finds it.
struct LineDecision {
  pc::LineChoice choice;
  enum class Source : std::uint8_t {
    NONE,       // a local call, or a COM number that names no port
    STDIO,      // standard input and output
    HANDLE,     // the descriptor the drop file names
    CONNECT,    // a socket to 127.0.0.1:connect_port
    DEVICE,     // the serial device `device`
    NO_DEVICE,  // the port has no line: `device` says why
  };
  Source source = Source::NONE;
  int handle = -1;
  std::string device;
  std::string why;  // the rule that decided, in a few words, for --verbose
};

LineDecision decide_line(const pc::LineRequest& request, const LineFacts& facts);

}  // namespace qpool::host
