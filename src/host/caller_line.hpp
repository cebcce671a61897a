#pragma once
// The caller's line opened as the line rule decided it, and the facts of the host's own lines
// that the rule needs: which descriptors the BBS left open when the door started, what kind each
// is, and whether the door leads a session of its own on the terminal of its standard I/O.
#include <memory>
#include <optional>
#include <vector>

#include "host/line_rule.hpp"
#include "host/line_wire.hpp"

namespace qpool::host {

struct CallerLine {
  std::unique_ptr<LineWire> wire;
  std::vector<std::unique_ptr<RawTerminal>> raw;  // terminals put in raw mode for the call
  std::vector<int> fds;                           // the descriptors that carry the call
  bool socket = false;                            // a socket carries it
};

// Opens the line `decision` names (a local call, or a port without a line, opens nothing); when
// it cannot be opened, standard error says why and the result is empty.
std::optional<CallerLine> open_caller_line(const LineDecision& decision,
                                           std::optional<std::uint16_t> connect_port);

// The descriptors above 2 that are open now: read at the very start, before the door opens any of
// its own, so that a drop file's handle can only ever name one the BBS handed over.
std::vector<int> descriptors_open_now();

// What `fd` is, counting only descriptors in `open_at_start`.
LineFacts::Handle handle_kind(int fd, const std::vector<int>& open_at_start);

// True when the door leads its own session and its controlling terminal is its standard input and
// output: a BBS that started it on a pty of its own (forkpty).
bool leads_session_on_stdio();

}  // namespace qpool::host
