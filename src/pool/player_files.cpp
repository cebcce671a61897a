// The player files 0.usr, 1.usr, ...: line 1 the player's name, then one pick line per period.
#include "disk/files.hpp"
#include "disk/read_file.hpp"
#include "disk/text_file.hpp"
#include "disk/whole_file.hpp"
#include "pool/data/player_file.hpp"
#include "pool/data/pool_config_file.hpp"
#include "pool/data/pool_io.hpp"
#include "pool/pool_detail.hpp"
#include "text/decimal.hpp"

namespace qpool {

namespace {

enum class Claimed { FREE, OWN, NONE };

// At save, under the lock: the first number from `from` that is free, or a file that another
// node has made for this same caller meanwhile.
Claimed claim_number(Session& s, unsigned from) {
  const PlayerScanEnd end =
      scan_player_files(s.dir, from, [&](unsigned n, ReadResult<PlayerFile>& file) {
        s.player.OLDUSER = pool_io::player_file_name(n);
        if (!file) detail::file_error(s, FileError::SAVEPICKS_READ);
        return !names_equal(file->name_line(), s.caller_name());
      });
  switch (end.how) {
    case PlayerScanEnd::How::GAP:
      s.player.OLDUSER = pool_io::player_file_name(end.number);
      return Claimed::FREE;
    case PlayerScanEnd::How::STOPPED:
      return Claimed::OWN;
    case PlayerScanEnd::How::ALL_TAKEN:
      break;
  }
  s.player.OLDUSER.clear();
  return Claimed::NONE;
}

// A new caller's number may have been taken by another node since IS_PLAYER_NEW chose it.
void claim_player_file(Session& s) {
  const bool chosen = !s.player.OLDUSER.empty();
  const unsigned from = chosen ? static_cast<unsigned>(text::leading_decimal(s.player.OLDUSER)) : 0;
  const Claimed claimed = claim_number(s, from);
  // Every number taken by other players: the caller cannot be given a file.
  if (claimed == Claimed::NONE) detail::file_error(s, FileError::SAVEPICKS_WRITE);
  if (claimed == Claimed::OWN) s.player.player_is_new = 'N';
}

// The new contents of a player file, `lines` being its present lines (empty for a new file).
std::vector<std::string> new_player_lines(Session& s, std::vector<std::string> lines) {
  PlayerState& player = s.player;
  // An empty pick line would be written as a blank line, which hides every line after it.
  const bool picks = player.has_picks == 'Y' && !player.pick_line.empty();
  if (lines.empty()) lines.push_back(s.caller_name() + "\n");
  const auto end = lines.begin() + static_cast<std::ptrdiff_t>(list_end(lines, 1));
  if (const auto at = line_of_period(lines, 1, s.config.current_period)) {
    player.line_in_file = 'Y';
    // The stored line is replaced whole, whatever its length; a rewrite drops a blank line and
    // what follows it, as readers never see them.
    if (picks) lines[*at] = player.pick_line;
    lines.erase(end, lines.end());
    return lines;
  }
  player.line_in_file = 'N';
  // A new line goes where readers find it: before a blank line that would hide it.
  if (picks) lines.insert(end, player.pick_line);
  return lines;
}

// The end of a save whose old file could not be deleted or its new one renamed into place.
[[noreturn]] void file_step_error(Session& s, std::string_view text) {
  unlock_pool(s);
  s.door.door_puts(text);
  s.door.pause_seconds(4);
  end_program(1);
}

void write_player_file(Session& s, const std::filesystem::path& target, const std::string& text) {
  const bool replaces_line = s.player.line_in_file == 'Y';
  switch (disk::replace_file(target, text)) {
    case disk::Replaced::OK:
      return;
    case disk::Replaced::WRITE_FAILED:
    case disk::Replaced::SYNC_FAILED:
      detail::file_error(s, replaces_line ? FileError::HOLD_FIL : FileError::SAVEPICKS_WRITE);
    case disk::Replaced::PROTECTED:
      // A new line is appended to the file itself, which cannot be opened for it; a replaced
      // line's copy is complete, and the old file is what cannot be deleted.
      if (!replaces_line) detail::file_error(s, FileError::SAVEPICKS_WRITE);
      file_step_error(s, "FILE DELETE ERROR");
    case disk::Replaced::RENAME_FAILED:
      file_step_error(s, "FILE RENAME ERROR");
  }
}

// Whether the period the caller picked for is open still. POOL.CFG was read at the start of the
// call; since then the sysop may have closed the period (W) or locked the pool, or another node's
// results update may have scored it and opened the next: picks saved then would be counted with
// the results known, or after them. Read again under the lock; one that cannot be read now
// leaves the period as the start of the call found it.
bool period_still_open(const Session& s) {
  const ReadResult<PoolConfig> now = read_pool_config(s.dir);
  if (!now) return true;
  return now->status_letter() == 'U' && now->current_period <= s.config.current_period;
}

// Told once the lock is let go, so that no other node waits while the caller reads it.
constexpr std::string_view kPeriodClosedText =
    "The period closed while you were in the pool: your new picks were not saved.";

void tell_period_closed(Session& s) {
  detail::show_on_prompt_row(s.door, kPeriodClosedText);
  s.door.pause_seconds(3);
}

enum class Saved { AS_PICKED, PERIOD_CLOSED };

Saved save_under_lock(Session& s) {
  // Not had, the lock ends the save as the error of the file it writes: the player file.
  PoolLockGuard guard(s, FileError::SAVEPICKS_WRITE);
  if (s.player.player_is_new == 'Y') claim_player_file(s);
  const auto existing = disk::find_any_case(s.dir, s.player.OLDUSER);
  const std::filesystem::path target = existing ? *existing : s.dir / s.player.OLDUSER;
  std::vector<std::string> lines;
  std::optional<std::string> old_bytes;
  if (existing) {
    auto read = pool_io::read_all_lines(target);
    old_bytes = disk::read_bytes(target);
    if (!read || !old_bytes) detail::file_error(s, FileError::SAVEPICKS_READ);
    lines = std::move(*read);
  }
  const auto new_text = [&] {
    return disk::to_dos_text(detail::join_lines(new_player_lines(s, lines)));
  };
  std::string text = new_text();
  if (old_bytes && *old_bytes == text) return Saved::AS_PICKED;  // the file is left as it is
  Saved saved = Saved::AS_PICKED;
  if (s.player.has_picks == 'Y' && !period_still_open(s)) {
    // The picks are dropped from the save; a new caller still gets his file.
    saved = Saved::PERIOD_CLOSED;
    s.player.has_picks = 'N';
    s.player.pick_line.clear();
    text = new_text();
    if (old_bytes && *old_bytes == text) return saved;
  }
  write_player_file(s, target, text);
  return saved;
}

}  // namespace

void IS_PLAYER_NEW(Session& s) {
  end_if_call_ended(s.door);
  const PlayerScanEnd end =
      scan_player_files(s.dir, 0, [&](unsigned n, ReadResult<PlayerFile>& file) {
        s.player.OLDUSER = pool_io::player_file_name(n);
        if (!file) detail::file_error(s, FileError::IS_PLAYER_NEW);
        return !names_equal(file->name_line(), s.caller_name());
      });
  switch (end.how) {
    case PlayerScanEnd::How::GAP:
      // The caller is new, and gets the first free number.
      s.player.OLDUSER = pool_io::player_file_name(end.number);
      return;
    case PlayerScanEnd::How::STOPPED:
      s.player.player_is_new = 'N';
      GET_PICK(s);
      return;
    case PlayerScanEnd::How::ALL_TAKEN:
      // Every number is taken: the caller plays, and SAVEPICKS looks again for a free one.
      s.player.OLDUSER.clear();
      return;
  }
}

void GET_PICK(Session& s) {
  end_if_call_ended(s.door);
  PlayerState& player = s.player;
  player.pick_line.clear();
  player.has_picks = 'N';
  if (player.player_is_new == 'Y') return;
  PlayerFile file =
      detail::read_or_file_error(s, read_player_file(s.dir, player.OLDUSER), FileError::GET_PICK);
  if (const std::string* line = file.pick_line(s.config.current_period)) {
    player.pick_line = *line;
    player.has_picks = 'Y';
  }
}

void SAVEPICKS(Session& s) {
  detail::end_if_call_ended(s);
  if (save_under_lock(s) == Saved::PERIOD_CLOSED) tell_period_closed(s);
}

}  // namespace qpool
