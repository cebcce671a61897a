/*
 * Tests the line rules in order of precedence and returns at the first that applies, so moving a
 * test changes which line wins. A port from the PORT option and a COM number from the drop file
 * meet in one helper, which asks the line map for the setting and turns the answer into a source.
 * Each decision has two halves: the choice is the path the door takes, the source is where the
 * host finds the bytes. Nothing is opened here and no state is kept between calls.
 */
#include "host/line_rule.hpp"

#include <cstdio>

namespace qpool::host {

namespace {

using Path = pc::LineChoice::Path;
using Source = LineDecision::Source;

// Text past 159 characters is cut off. The values pass through C varargs, so each must match its
// format specifier, and a std::string cannot be passed.
std::string printed(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

LineDecision fossil_port_0(Source source, std::string why) {
  return {.choice = {.path = Path::FOSSIL, .fossil_port = 0},
          .source = source,
          .handle = -1,
          .device = {},
          .why = std::move(why)};
}

LineDecision without_line(pc::LineChoice choice, std::string why) {
  return {.choice = choice, .source = Source::NONE, .handle = -1, .device = {}, .why = why};
}

// The line rule 7 gives a port that COM `com` stands for; `port_text` names the port for the
// reasons given.
LineDecision on_com_line(pc::LineChoice choice, int com, const std::string& port_text,
                         const LineFacts& facts) {
  const MappedLine line = line_for_com(com, facts.env);
  // Starting at NO_DEVICE lets the empty-setting case below leave the source alone; the other two
  // overwrite it.
  LineDecision decision{
      .choice = choice, .source = Source::NO_DEVICE, .handle = -1, .device = {}, .why = {}};
  switch (line.kind) {
    case MappedLine::Kind::DEVICE:
      decision.source = Source::DEVICE;
      decision.device = line.device;
      decision.why = port_text + ": the device " + line.variable + " names";
      break;
    case MappedLine::Kind::STDIO:
      decision.source = Source::STDIO;
      decision.why = port_text + " with no " + line.variable + " set: standard input and output";
      break;
    case MappedLine::Kind::NONE:
      // With no device to name, this field carries the reason instead of a path, so check the
      // source before opening it.
      decision.device = "no line is mapped to " + port_text + " (" + line.variable + " is empty)";
      decision.why = decision.device;
      break;
  }
  return decision;
}

LineDecision no_device(pc::LineChoice choice, std::string reason) {
  return {
      .choice = choice, .source = Source::NO_DEVICE, .handle = -1, .device = reason, .why = reason};
}

// Rule 5: the PORT option's port, on its line.
LineDecision by_option(const pc::LineRequest& request, const LineFacts& facts) {
  using Option = pc::LineRequest::Option;
  // A malformed option ends the search here: the drop file's COM number is not tried in its place.
  if (request.option == Option::INVALID) {
    return without_line({.path = Path::BAD_OPTION}, "the PORT option is malformed");
  }
  if (request.option == Option::FOSSIL) {
    const pc::LineChoice choice{.path = Path::FOSSIL, .fossil_port = request.fossil_port};
    if (request.fossil_port == 0) {
      return fossil_port_0(Source::STDIO, "PORT:F:1: FOSSIL port 0, standard input and output");
    }
    const std::string port = printed("FOSSIL port %u", request.fossil_port);
    // Ports above 3 must stop here, since port 4 would ask for COM5, which the line map answers
    // without a variable name to report.
    if (request.fossil_port > 3) return no_device(choice, "no line is mapped to " + port);
    // FOSSIL ports count from 0 and COM numbers from 1: port 2 is COM3, so QPOOL_COM3 decides.
    return on_com_line(choice, request.fossil_port + 1, port, facts);
  }
  const pc::LineChoice choice{.path = Path::UART, .uart = request.uart};
  const std::string port = printed("the serial port at %Xh", request.uart.base);
  // Only the base selects the line; the rest of the option's UART values travel on in the choice.
  // Base 2E8h gives COM4.
  const auto com = com_for_base(request.uart.base);
  if (!com) return no_device(choice, "no line is mapped to " + port);
  return on_com_line(choice, *com, port, facts);
}

bool usable_handle(LineFacts::Handle handle) {
  return handle == LineFacts::Handle::SOCKET || handle == LineFacts::Handle::TERMINAL;
}

// Rules 6 and 8: a drop file that names the line by its kind, with no descriptor to take.
LineDecision by_comm_type(const pc::LineRequest& request, const LineFacts& facts) {
  // A nonzero type gets here only after decide_line found its descriptor unusable.
  if (request.comm_type != 0) {
    return fossil_port_0(Source::STDIO,
                         printed("DOOR32.SYS type %d names no stream socket or terminal that was "
                                 "open at start (handle %d): standard input and output",
                                 request.comm_type, request.comm_handle));
  }
  if (facts.leads_session_on_stdio) {
    return fossil_port_0(Source::STDIO,
                         "DOOR32.SYS says local, but the door leads its own session on the "
                         "terminal of its standard input and output: that terminal");
  }
  return without_line({.path = Path::LOCAL}, "DOOR32.SYS type 0: a local call");
}

}  // namespace

LineDecision decide_line(const pc::LineRequest& request, const LineFacts& facts) {
  // Being present is what counts, not the value: a port of 0 would still take this branch.
  if (facts.connect_port) {
    return fossil_port_0(Source::CONNECT, printed("--connect=%u: the socket to 127.0.0.1:%u",
                                                  *facts.connect_port, *facts.connect_port));
  }
  if (facts.stdio) return fossil_port_0(Source::STDIO, "--stdio: standard input and output");
  if (request.names_handle && request.comm_type != 0 && usable_handle(facts.handle)) {
    LineDecision decision = fossil_port_0(
        Source::HANDLE, printed("DOOR32.SYS type %d hands over descriptor %d, a %s open at start",
                                request.comm_type, request.comm_handle,
                                facts.handle == LineFacts::Handle::SOCKET ? "socket" : "terminal"));
    // Set afterwards, because fossil_port_0 fills in -1.
    decision.handle = request.comm_handle;
    return decision;
  }
  // Tested after the descriptor, so a usable one wins even when the speed says Local.
  if (request.local_speed) {
    return without_line({.path = Path::LOCAL}, "the drop file's connect speed says Local");
  }
  if (request.option != pc::LineRequest::Option::NONE) return by_option(request, facts);
  if (request.names_handle) return by_comm_type(request, facts);
  // This range check also guards the table index below: COM1 reads entry 0 and COM4 entry 3, while
  // COM0 would read before the start.
  if (request.com_port < 1 || request.com_port > 4) {
    return without_line({.path = Path::COM},
                        printed("the drop file names no serial port (COM%u)", request.com_port));
  }
  const pc::LineChoice com{.path = Path::COM, .uart = pc::kStandardComPorts[request.com_port - 1]};
  return on_com_line(com, request.com_port, printed("COM%u", request.com_port), facts);
}

}  // namespace qpool::host
