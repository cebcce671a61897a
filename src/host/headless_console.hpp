#pragma once
// The console when the door has no terminal of its own (started by a BBS with no sysop screen, or
// with its terminal given to the caller): nothing is shown and no key comes, but what the door
// writes through DOS (its messages before the call is open) is copied to standard error as
// plain text, so the sysop's log still holds them.
#include "pc/sysop_console.hpp"
#include "text/ansi_stripper.hpp"

namespace qpool::host {

class HeadlessConsole : public pc::SysopConsole {
 public:
  void dos_output(std::span<const std::uint8_t> bytes) override;

 private:
  text::AnsiStripper plain_;
};

}  // namespace qpool::host
