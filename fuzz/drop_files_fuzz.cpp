// Arbitrary bytes read as each kind of text drop file: no fault, nothing past the text, every
// CallerInfo text within its width, and a DOOR32.SYS handle that is a descriptor or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/call/drop_files.hpp"

namespace {

using qpool::door::CallerInfo;
using qpool::door::CallerWidths;
using qpool::door::DropFileKind;

// Aborting is how a broken property reaches libFuzzer, which then keeps the input; unlike assert,
// it still works when NDEBUG is defined.
void check(bool holds) {
  if (!holds) std::abort();
}

void check_widths(const CallerInfo& c) {
  check(c.user_name.size() <= CallerWidths::user_name);
  check(c.city.size() <= CallerWidths::city);
  check(c.security_text.size() <= CallerWidths::security_text);
  check(c.connect_speed.size() <= CallerWidths::connect_speed);
  check(c.dte_speed.size() <= CallerWidths::dte_speed);
  check(c.node_text.size() <= CallerWidths::node_text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Each input goes through five kinds and both name settings, ten parses in all, so no byte is
  // spent on choosing a kind.
  for (DropFileKind kind :
       {DropFileKind::DOOR_SYS, DropFileKind::DORINFO_DEF, DropFileKind::CALLINFO_BBS,
        DropFileKind::GENERIC_SYS, DropFileKind::DOOR32_SYS}) {
    for (bool use_real_name : {false, true}) {
      // Fresh for each parse, so values left by one kind cannot affect the checks on the next.
      CallerInfo caller;
      qpool::door::DoorState state;
      const auto result = qpool::door::parse_text_drop_file(bytes, kind, caller, state,
                                                            {.use_real_name = use_real_name});
      check(result == qpool::door::DOOR_OK || result == qpool::door::DOOR_ERR_READ);
      check(size > 0 || result == qpool::door::DOOR_ERR_READ);
      // Reached after DOOR_ERR_READ too, so a caller filled only in part must keep the same
      // bounds.
      check_widths(caller);
      check(state.color_enabled <= 1 && state.local_display_on <= 1);
      check(caller.comm_handle >= -1);
      // For the other four kinds comm_type must still be COMM_NONE after the parse.
      check(kind == DropFileKind::DOOR32_SYS || caller.comm_type == qpool::door::COMM_NONE);
    }
  }
  return 0;
}
