#pragma once
// The door's input: one poll that merges the local keyboard (the sysop) and the remote line (the
// caller), a wait for a key and a line editor. Every poll runs the door's housekeeping through
// hooks that the layers above register when the door opens: the time-left check, the status-line
// refresh and the sysop key dispatch. Keys from the remote line never reach the sysop dispatch.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "door/io/comm.hpp"
#include "door/io/door_output.hpp"
#include "door/io/door_state.hpp"
#include "pc/pc.hpp"

namespace qpool::door {

struct InputHooks {
  std::function<void()> check_time_left = {};
  std::function<void()> refresh_status = {};
  std::function<bool(std::uint16_t)> sysop_key = {};  // true when the sysop function took the key
};

class DoorInput {
 public:
  static constexpr std::size_t kLineMax = 127;

  DoorInput(pc::Pc& pc, DoorState& state, Comm& comm, DoorOutput& out)
      : pc_(pc), state_(state), comm_(comm), out_(out) {}

  // Each hook is registered on its own, by the layer that owns it; an empty one removes it.
  void set_time_check(std::function<void()> check) { hooks_.check_time_left = std::move(check); }
  void set_status_refresh(std::function<void()> refresh) {
    hooks_.refresh_status = std::move(refresh);
  }
  // The sysop's keys also reach the line's Ctrl-Break, which takes an F8 it finds unread.
  void set_sysop_key(std::function<bool(std::uint16_t)> dispatch) {
    hooks_.sysop_key = std::move(dispatch);
    comm_.set_sysop_key(hooks_.sysop_key);
  }

  std::uint16_t door_inkey();
  // door_inkey without giving the time slice up: the keyboard poll of the output waits, which
  // keep their own time.
  std::uint16_t door_poll_key();
  std::uint16_t door_get_local_key();
  std::uint16_t door_get_remote_key();
  std::uint16_t door_wait_key();
  std::uint16_t door_key_is(std::uint16_t key);
  void door_get_line();
  // Draws the status line now (the door does so when it opens).
  void run_status_refresh() {
    if (hooks_.refresh_status) hooks_.refresh_status();
  }
  // Blanks the status line's rows, which the door does once, before it first draws them.
  void set_status_blank(std::function<void()> blank) { status_blank_ = std::move(blank); }
  void run_status_blank() {
    if (status_blank_) status_blank_();
  }

  // The line `door_get_line` filled: at most 127 characters and a NUL.
  std::array<char, 128> door_input_line{};
  std::string_view input_line() const { return door_input_line.data(); }

  std::uint16_t last_key_source = 0;
  std::uint16_t local_ext_key_pending = 0;
  std::uint16_t last_local_key = 0;
  std::uint16_t remote_nul_prefix = 0;

 private:
  // Every local key restarts the caller's idle count.
  void reset_idle() { comm_.tick().door_reset_idle(); }

  pc::Pc& pc_;
  DoorState& state_;
  Comm& comm_;
  DoorOutput& out_;
  InputHooks hooks_;
  std::function<void()> status_blank_;
};

}  // namespace qpool::door
