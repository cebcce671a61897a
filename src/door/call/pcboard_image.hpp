#pragma once
// PCBOARD.SYS as the call holds it: the file's bytes, kept in memory from door_open to door_close
// with the file itself open and locked, so that the BBS reads back what the call changed. The
// bytes that change are the sysop's toggles, the sysop-next flag and, in the newer layout, the
// caller's minutes left.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "disk/held_file.hpp"

namespace qpool::door {

// Where the fields the call changes lie.
namespace pcboard {
inline constexpr std::size_t kDisplayOn = 0;  // yes/no fields, two bytes each
inline constexpr std::size_t kPrinterOn = 2;
inline constexpr std::size_t kPageBellOn = 4;
inline constexpr std::size_t kCallerAlarmOn = 6;
inline constexpr std::size_t kSysopNext = 8;      // blank, N or X
inline constexpr std::size_t kMinutesLeft = 109;  // 16 bits, newer layout only
}  // namespace pcboard

struct PcboardImage {
  std::vector<std::uint8_t> bytes;  // exactly the file's length
  disk::HeldFile file;              // positioned at its start
  std::filesystem::path path;       // named in the message of a failed write-back

  // "-1" for yes, " 0" for no, as PCBoard writes its yes/no fields. A change the image has no room
  // for is dropped: the file is written back as long as it was read.
  void set_yes_no(std::size_t offset, bool yes);
  void set_byte(std::size_t offset, std::uint8_t value);
  // Low byte first.
  void set_number(std::size_t offset, std::int16_t value);
  // The byte at `offset`, or 0 past the image.
  std::uint8_t byte(std::size_t offset) const;
};

}  // namespace qpool::door
