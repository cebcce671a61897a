/*
 * Holds the fixed table of drop file kinds and the lookups on it. A path is first cut to its file
 * name, and the rows are searched in order for one whose text that name contains; the kind found
 * then serves as an index straight back into the table. Both uses rest on the order of the rows,
 * which is checked when the code is compiled. The table is constant, so the references and spans
 * handed out stay good for the whole run.
 */
#include "door/call/drop_file_kinds.hpp"

#include <array>
#include <cstddef>

#include "door/call/drop_files.hpp"
#include "text/letter_case.hpp"

namespace qpool::door {

namespace {

using enum DropFileFormat;
using enum SecurityShown;
using enum NodeColour;

// The rows in the order of DropFileKind, which is also the order the file name is searched in.
// PCBoard's flags, its image and its event belong to the PCBoard-like boards that read them back.
constexpr std::array kRows = {
    DropFileKindRow{.kind = DropFileKind::PCBOARD_SYS,
                    .name = "PCBOARD.SYS",
                    .name_text = "PCBOARD",
                    .node_after_name_text = false,
                    .format = PCBOARD_BYTES,
                    .read_lines = nullptr,
                    .status = {.speed_shown = true,
                               .security = NONE,
                               .flags_shown = true,
                               .node = BAR_IN_OLDER_LAYOUT},
                    .flag_keys_to_game = false,
                    .event_cut = true,
                    .older_layout_charge = true,
                    .names_line_by_handle = false},
    DropFileKindRow{
        .kind = DropFileKind::CALLINFO_BBS,
        .name = "CALLINFO.BBS",
        .name_text = "CALLINFO.BBS",
        .node_after_name_text = false,
        .format = LINES,
        .read_lines = read_callinfo_lines,
        .status = {.speed_shown = true, .security = TEXT, .flags_shown = false, .node = NODE},
        .flag_keys_to_game = true,
        .event_cut = false,
        .older_layout_charge = false,
        .names_line_by_handle = false},
    DropFileKindRow{
        .kind = DropFileKind::DORINFO_DEF,
        .name = "DORINFOn.DEF",
        .name_text = "DORINFO",
        .node_after_name_text = true,
        .format = LINES,
        .read_lines = read_dorinfo_lines,
        .status = {.speed_shown = true, .security = TEXT, .flags_shown = false, .node = NODE},
        .flag_keys_to_game = false,
        .event_cut = false,
        .older_layout_charge = false,
        .names_line_by_handle = false},
    DropFileKindRow{
        .kind = DropFileKind::DOOR_SYS,
        .name = "DOOR.SYS",
        .name_text = "DOOR.SYS",
        .node_after_name_text = false,
        .format = LINES,
        .read_lines = read_door_sys_lines,
        .status = {.speed_shown = true, .security = TEXT, .flags_shown = false, .node = NODE},
        .flag_keys_to_game = true,
        .event_cut = false,
        .older_layout_charge = false,
        .names_line_by_handle = false},
    DropFileKindRow{
        .kind = DropFileKind::GENERIC_SYS,
        .name = "GENERIC.SYS",
        .name_text = "GENERIC.SYS",
        .node_after_name_text = false,
        .format = LINES,
        .read_lines = read_generic_lines,
        .status = {.speed_shown = false, .security = NONE, .flags_shown = true, .node = BAR},
        .flag_keys_to_game = false,
        .event_cut = false,
        .older_layout_charge = false,
        .names_line_by_handle = false},
    // The native doors' file of today's BBSes; the bar and the keys treat it as DOOR.SYS.
    DropFileKindRow{
        .kind = DropFileKind::DOOR32_SYS,
        .name = "DOOR32.SYS",
        .name_text = "DOOR32.SYS",
        .node_after_name_text = false,
        .format = LINES,
        .read_lines = read_door32_lines,
        .status = {.speed_shown = true, .security = TEXT, .flags_shown = false, .node = NODE},
        .flag_keys_to_game = true,
        .event_cut = false,
        .older_layout_charge = false,
        .names_line_by_handle = true},
    // DOOR.SYS as the game read it in drop-file mode 2: only the security level is kept.
    DropFileKindRow{
        .kind = DropFileKind::PREREAD,
        .name = "DOOR.SYS (read by the game)",
        .name_text = "",
        .node_after_name_text = false,
        .format = FILLED_BY_GAME,
        .read_lines = nullptr,
        .status = {.speed_shown = true, .security = LEVEL, .flags_shown = true, .node = NODE},
        .flag_keys_to_game = false,
        .event_cut = false,
        .older_layout_charge = false,
        .names_line_by_handle = false},
};

// Compares each row's kind with its own index, since kind_row finds a row by position and would
// otherwise hand back another kind's row without any sign of it.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (kRows[i].kind != static_cast<DropFileKind>(i)) return false;
  }
  return true;
}
static_assert(rows_in_kind_order(), "one row for each DropFileKind, in its order");
// The order check alone would pass a table that lacks its last rows. PREREAD has to stay the last
// kind, because the count is taken from it: its value is 6 and there are 7 rows.
static_assert(kRows.size() == static_cast<std::size_t>(DropFileKind::PREREAD) + 1);

}  // namespace

std::span<const DropFileKindRow> drop_file_kinds() { return kRows; }

// No range check: the value has to be one of the named kinds. DORINFO_DEF, for one, is 2 and gives
// the third row.
const DropFileKindRow& kind_row(DropFileKind kind) { return kRows[static_cast<std::size_t>(kind)]; }

// The result is a view into `path` and lasts no longer than the text behind it. A path that ends
// in a slash gives an empty name, which then matches no kind.
std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<NamedKind> kind_of_file_name(std::string_view path) {
  // Upper-cased because the rows' texts are in capitals and find heeds case. A node letter taken
  // from the name is therefore a capital too.
  const std::string name = text::upper_cased(file_name_of(path));
  for (const DropFileKindRow& row : kRows) {
    // An empty text is found at position 0 of any name, so without this PREREAD would claim every
    // name the other rows had refused, and an unknown file would no longer be reported as such.
    if (row.name_text.empty()) continue;
    // The text may stand anywhere in the name, so MYDOOR.SYS counts as DOOR.SYS. A new kind whose
    // text contains another row's text has to come before that row, or the shorter text wins.
    const std::size_t at = name.find(row.name_text);
    if (at == std::string::npos) continue;
    NamedKind named{row.kind, std::nullopt};
    // DORINFO3.DEF is node 3; a name that ends at DORINFO gives an empty node.
    if (row.node_after_name_text) named.node_text = name.substr(at + row.name_text.size(), 1);
    return named;
  }
  return std::nullopt;
}

}  // namespace qpool::door
