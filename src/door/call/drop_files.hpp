#pragma once
// The line-oriented drop files a BBS writes for the door: DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS,
// GENERIC.SYS and DOOR32.SYS, read into CallerInfo and the output flags. The reader never reads
// past the end of the file's text: a line the file lacks leaves its field as it was (empty, 0; the
// local display stays on), texts are cut to their widths and numbers that do not parse are 0.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/call/caller_info.hpp"
#include "door/call/drop_file_kinds.hpp"
#include "door/io/door_state.hpp"

namespace qpool::door {

// A drop file read in one piece and split into lines where they lie, by the rules of every DOS
// text file (text::next_line): CR LF or a bare LF ends a line, a lone CR stays in it, 1Ah ends
// the text. A CR that is the text's last byte is dropped, and a line is seen up to its first NUL
// byte, as the texts it fills end there.
class LineReader {
 public:
  // The largest drop file the door takes into memory; a bigger one is refused as "no memory".
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  LineReader() = default;
  // The lines point into the reader's own copy of the text.
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file read-only and reads it whole: DOOR_OK, DOOR_ERR_OPEN, DOOR_ERR_READ (a read
  // that fails or gives no bytes) or DOOR_ERR_MEMORY.
  DoorOpenResult load(const std::filesystem::path& path);
  // Splits bytes already in memory; they must outlive the reader.
  void split(std::string_view bytes);

  // The next line in file order, or nothing once the text has no more lines.
  std::optional<std::string_view> take();
  void skip(std::size_t count);
  std::size_t line_count() const { return lines_.size(); }
  std::size_t lines_taken() const { return next_; }

 private:
  std::string bytes_;
  std::vector<std::string_view> lines_;
  std::size_t next_ = 0;
};

// Fills `caller` and `state` from the text of a drop file of `kind` (a kind read line by line):
// DOOR_OK, or DOOR_ERR_READ when the text holds no line at all or the kind is not read so.
DoorOpenResult parse_text_drop_file(std::string_view bytes, DropFileKind kind, CallerInfo& caller,
                                    DoorState& state, const DropFileOptions& options = {});

// Reads the drop file at `path` (already found on disk) of `kind`. `logon_hhmm` is the current
// time as HH:MM, which becomes the caller's log-on time. PREREAD reads nothing and keeps what the
// game has filled in.
DoorOpenResult read_text_drop_file(const std::filesystem::path& path, DropFileKind kind,
                                   CallerInfo& caller, DoorState& state,
                                   std::string_view logon_hhmm,
                                   const DropFileOptions& options = {});

// What a drop file's reader does last, for every kind: the name as read is kept in bbs_user_name,
// and each control byte (00h-1Fh, 7Fh) of user_name and city becomes one blank, after the texts are
// cut to their widths. A name of control bytes alone is then blanks, which the player files take
// as no name.
void blank_caller_controls(CallerInfo& caller);

// The line readers of the kinds, as the table of kinds names them. Each takes its lines in file
// order; a line the file lacks leaves its field as it was.
void read_door_sys_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions&);
void read_dorinfo_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions&);
void read_callinfo_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions&);
void read_generic_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions&);
// DOOR32.SYS names no COM port: com_port is 0, and the line is chosen from comm_type and
// comm_handle. The caller is the alias, or the real name with use_real_name; either one stands
// in for the other when it is empty.
void read_door32_lines(LineReader& r, CallerInfo& c, DoorState& s, const DropFileOptions& o);

// The field rules the drop files share (the game's own DOOR.SYS read uses them too).
namespace field {
// The first `width` characters.
std::string text(std::string_view line, std::size_t width);
// The decimal value of the first `width` characters: leading blanks and a sign allowed, stopping at
// the first other character, no digits 0. A value beyond 16 bits is held at -32768 or 32767, so a
// BBS's 99999 minutes for a caller without a limit stays a long time and not a negative one.
std::int16_t number(std::string_view line, std::size_t width = std::string_view::npos);
// A flag line: the low bit of its one character; 0 for an empty line.
std::uint16_t flag(std::string_view line);
// A COM line: the digit at the fourth character; 0 (no port) when there is none.
std::uint16_t com_number(std::string_view line);
// A descriptor line: the decimal value as `number` reads it, but in the whole range of a
// descriptor; -1 (none) for a line without digits and for a value beyond that range, which a
// shorter reading could turn into another descriptor.
int descriptor(std::string_view line);
}  // namespace field

}  // namespace qpool::door
