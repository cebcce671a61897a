// Arbitrary bytes read as PCBOARD.SYS: no fault, nothing read past the file, every CallerInfo text
// within its width, and the changes of a call written into the image without changing its length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "door/call/pcboard_sys.hpp"

namespace {

using qpool::door::CallerInfo;
using qpool::door::CallerWidths;

void check(bool holds) {
  if (!holds) std::abort();
}

void check_caller(const CallerInfo& c) {
  check(c.user_name.size() <= CallerWidths::user_name);
  check(c.connect_speed.size() <= CallerWidths::connect_speed);
  check(c.dte_speed.size() <= CallerWidths::dte_speed);
  check(c.logon_time.size() <= CallerWidths::logon_time);
  check(c.event_time.size() <= CallerWidths::event_time);
  check(c.node_text.size() <= 5);  // node 255 gives up to 65535
  check(c.com_port <= 9);
}

// The changes a call makes, through the same calls the sysop's keys and the time check use.
void change_as_a_call_does(qpool::door::CallState& call) {
  namespace pcboard = qpool::door::pcboard;
  for (std::size_t at :
       {pcboard::kDisplayOn, pcboard::kPrinterOn, pcboard::kPageBellOn, pcboard::kCallerAlarmOn}) {
    call.pcboard_image.set_yes_no(at, true);
  }
  call.pcboard_image.set_byte(pcboard::kSysopNext, 'X');
  qpool::door::record_minutes_left(call, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CallerInfo caller;
  qpool::door::DoorState state;
  qpool::door::CallState call;
  call.pcboard_image.bytes.assign(data, data + size);
  const auto result = qpool::door::parse_pcboard_image(call.pcboard_image.bytes, caller, state,
                                                       call.pcboard_old_layout);
  check(result == qpool::door::DOOR_OK || result == qpool::door::DOOR_ERR_READ);
  check(size > 0 || result == qpool::door::DOOR_ERR_READ);
  check_caller(caller);
  check(state.color_enabled <= 1 && state.ansi_enabled <= 1 && state.local_display_on <= 1);
  change_as_a_call_does(call);
  check(call.pcboard_image.bytes.size() == size);
  return 0;
}
