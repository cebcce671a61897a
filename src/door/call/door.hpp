#pragma once
// The door kit as the game sees it: the output and input operations, the caller's data, and the
// opening and closing of the call. One Door per process run; a test makes a fresh one.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "door/call/caller_info.hpp"
#include "door/io/comm.hpp"
#include "door/io/door_input.hpp"
#include "door/io/door_output.hpp"
#include "door/io/door_state.hpp"
#include "door/io/local_screen.hpp"
#include "pc/pc.hpp"

namespace qpool::door {

// The parts the output and input operations work on; a base of Door so that they exist first.
// Each is named as Door's accessor for it.
struct DoorParts {
  explicit DoorParts(pc::Pc& pc) : pc_(pc), screen_(pc, state_), comm_(pc, state_, screen_) {}
  pc::Pc& pc_;
  DoorState state_;
  LocalScreen screen_;
  Comm comm_;
};

// The closing message of each exit reason.
extern const std::array<std::string_view, 5> kCallEndMessages;

class Door : private DoorParts, public DoorOutput, public DoorInput {
 public:
  explicit Door(pc::Pc& pc);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  pc::Pc& pc() { return pc_; }
  DoorState& state() { return state_; }
  const DoorState& state() const { return state_; }
  LocalScreen& screen() { return screen_; }
  Comm& comm() { return comm_; }
  bool call_ended() const { return state_.call_ended == 1; }
  // True from a successful door_open to door_close.
  bool is_open() const { return open_; }

  // Opens the call. `path` is upper-cased in place, and the kind of drop file is told from its
  // file name (drop_file_kinds.hpp); the file itself is found whatever case its name has on disk.
  DoorOpenResult door_open(std::string& path, std::optional<std::string_view> word1 = std::nullopt,
                           std::optional<std::string_view> word2 = std::nullopt);
  void door_close();
  DoorOpenResult parse_port_option(std::optional<std::string_view> word1,
                                   std::optional<std::string_view> word2);
  void hang_up_offhook();
  void door_set_keyboard_timeout(std::uint16_t warn_minutes, std::uint16_t disconnect_minute);
  void door_reset_idle();

  // The caller's minutes, at minute resolution on the wall clock. Each refreshes call.clock_text.
  int elapsed_minutes();
  int current_minutes_left();
  // Minutes from call.clock_text to the BBS's event; an earlier time of day is tomorrow's.
  int minutes_to_event() const;
  // Run first in every key poll from door_open to door_close: ends the call once the minutes are
  // used up, and keeps a newer-layout PCBOARD.SYS told the minutes left.
  void check_time_left();

  // Writes through DOS to the sysop's console directly: the door's output reaches nobody before it
  // is open.
  void dos_write(std::string_view text);
  void dos_clear_screen() { dos_write("\x1b[2J"); }
  // A pause of whole seconds; keys typed meanwhile stay queued. It ends early once the call has
  // ended.
  void pause_seconds(unsigned seconds);

  CallerInfo caller;
  CallState call;

 private:
  // The output and input operations hold references of the same names to these same parts; in
  // Door the names mean the parts themselves.
  using DoorParts::comm_;
  using DoorParts::pc_;
  using DoorParts::screen_;
  using DoorParts::state_;

  DoorOpenResult recognise_drop_file(std::string& path);
  DoorOpenResult read_drop_file(const std::string& original_path);
  void start_call();
  void adjust_for_event();
  void charge_time_before_door();
  pc::LineRequest line_request(std::optional<std::string_view> word1,
                               std::optional<std::string_view> word2) const;
  DoorOpenResult open_line(const pc::LineChoice& line);
  DoorOpenResult open_fossil(std::uint16_t port);
  void select_uart(std::uint16_t base, std::uint16_t irq);
  void show_end_message(bool to_caller);

  bool open_ = false;
};

}  // namespace qpool::door
