// The caller's minutes: the time-up check of every key poll, the cut for a coming BBS event and
// the charge for the minutes spent on the BBS before the door. All at minute resolution on the
// wall clock; seconds are ignored at both ends.
#include "door/call/clock_text.hpp"
#include "door/call/door.hpp"
#include "door/call/drop_file_kinds.hpp"
#include "door/call/pcboard_sys.hpp"

namespace qpool::door {

namespace {
constexpr int kMinutesPerDay = 1440;

// Minutes from `from` to `to`, both HH:MM; a time earlier in the day counts as tomorrow's.
int minutes_ahead(std::string_view from, std::string_view to) {
  const int d = hhmm_to_minutes(to) - hhmm_to_minutes(from);
  return d < 0 ? d + kMinutesPerDay : d;
}
}  // namespace

int Door::elapsed_minutes() {
  call.clock_text = read_clock_text(pc_.time_of_day());
  return minutes_ahead(call.start_time, call.clock_text);
}

int Door::current_minutes_left() { return caller.minutes_left - elapsed_minutes(); }

int Door::minutes_to_event() const { return minutes_ahead(call.clock_text, caller.event_time); }

void Door::check_time_left() {
  const int m = current_minutes_left();
  if (kind_row(call.drop_file_kind).keeps_image()) {
    record_minutes_left(call, static_cast<std::int16_t>(m));
  }
  if (m < 0) {
    state_.call_ended = 1;
    state_.exit_reason = EXIT_TIME_EXPIRED;
  }
}

// Only a newer-layout PCBOARD.SYS names the BBS's event; one that slides waits for the caller.
void Door::adjust_for_event() {
  if (!kind_row(call.drop_file_kind).event_cut || call.pcboard_old_layout != 0 ||
      caller.event_active != 1 || caller.event_slides == 1) {
    return;
  }
  const int t = minutes_to_event();
  if (caller.minutes_left <= t) return;
  caller.minutes_left = static_cast<std::int16_t>(t);
  door_newline();
  door_set_color(12);
  door_puts("Warning, Time adjusted due to upcoming event!");
}

// The older PCBOARD.SYS gives the minutes allowed for the whole call and the logon time: the time
// already spent on the BBS is charged here; the key polls charge the time in the door.
void Door::charge_time_before_door() {
  if (!kind_row(call.drop_file_kind).older_layout_charge || call.pcboard_old_layout != 1) return;
  call.clock_text = read_clock_text(pc_.time_of_day());
  const int spent = minutes_ahead(caller.logon_time, call.clock_text);
  caller.minutes_left = static_cast<std::int16_t>(caller.time_allowed - spent);
}

}  // namespace qpool::door
