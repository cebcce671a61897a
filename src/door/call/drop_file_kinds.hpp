#pragma once
// One row for each kind of drop file: the name it is told by, how it is read, and everything the
// call does differently for it (the status bar, the sysop's flag keys, PCBoard's image and times).
// Whatever differs by kind is asked of this table, so a new kind is one more row.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "door/call/caller_info.hpp"
#include "door/io/door_state.hpp"

namespace qpool::door {

class LineReader;

// Choices the game makes for the readers before the door opens.
struct DropFileOptions {
  bool use_real_name = false;  // DOOR32.SYS: the caller's real name rather than the alias
};

// Fills the caller from the lines of one kind of text drop file, in file order.
using LinesReader = void (*)(LineReader&, CallerInfo&, DoorState&, const DropFileOptions&);

// Where the caller's data come from.
enum class DropFileFormat {
  FILLED_BY_GAME,  // the game read DOOR.SYS itself (drop-file mode 2); door_open reads nothing
  LINES,           // a text file, read by the row's `read_lines`
  PCBOARD_BYTES,   // fixed byte positions, held as an image for the whole call and written back
};

// The security field of the status bar's row 25.
enum class SecurityShown { NONE, TEXT, LEVEL };

// The attribute of the node number at the start of row 24.
enum class NodeColour { NODE, BAR, BAR_IN_OLDER_LAYOUT };

struct StatusLayout {
  bool speed_shown;        // "(2400E) " before the caller's name
  SecurityShown security;  // "  Sec=" with security_text (TEXT) or security_level (LEVEL)
  bool flags_shown;        // (A)(B)(P): the caller alarm, the page bell and the printer
  NodeColour node;
};

struct DropFileKindRow {
  DropFileKind kind;
  std::string_view name;       // as a sysop reads it in a message
  std::string_view name_text;  // looked for in the file name; empty: never told by a name
  bool node_after_name_text;   // the one character after name_text in the file name is the node
  DropFileFormat format;
  LinesReader read_lines;  // LINES only
  StatusLayout status;
  bool flag_keys_to_game;    // F3, F4, F7, Alt-N and Alt-X reach the game as keys
  bool event_cut;            // a coming BBS event cuts the minutes (the newer PCBOARD.SYS names it)
  bool older_layout_charge;  // the older layout's minutes on the BBS before the door are charged
  // The file names the caller's line by its kind and a descriptor the BBS handed over (comm type
  // and handle), rather than by a COM number and a "Local" connect speed.
  bool names_line_by_handle;

  // The image held open from door_open to door_close: it gets the sysop's toggles, the sysop-next
  // flag and the minutes left, and is written back over the file.
  bool keeps_image() const { return format == DropFileFormat::PCBOARD_BYTES; }
};

// Every kind, in the order the file name is searched.
std::span<const DropFileKindRow> drop_file_kinds();
const DropFileKindRow& kind_row(DropFileKind kind);

// The last part of a path: after its last '/' or '\', whichever system wrote it.
std::string_view file_name_of(std::string_view path);

struct NamedKind {
  DropFileKind kind;
  std::optional<std::string> node_text;  // for a kind whose name carries the node
};

// The kind a drop file's path names, told from its file name alone (the folders before it never
// count) without regard to case: the first row whose text the name holds. Nothing when no row's.
std::optional<NamedKind> kind_of_file_name(std::string_view path);

}  // namespace qpool::door
