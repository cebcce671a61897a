#include "pool/pool_detail.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "disk/read_file.hpp"
#include "disk/temp_file.hpp"
#include "disk/whole_file.hpp"
#include "pool/data/pool_io.hpp"

namespace qpool {

namespace {

// How long the door waits between two tries of a busy lock: from 1 ms, twice as long each time,
// as a holder mostly lets go within milliseconds, up to 20 ms.
constexpr unsigned kPoolLockFirstRetryMs = 1;
constexpr unsigned kPoolLockLastRetryMs = 20;
// The line the caller sees while another node holds the lock, once the wait is long enough to
// notice: the usual wait of a few milliseconds shows nothing.
constexpr std::uint64_t kBusyAfterMs = 500;
// The row of the screens' prompts, where the door's short words to the caller go.
constexpr std::int16_t kPromptRow = 23;
constexpr std::string_view kBusyText = "The pool is busy, please wait...";

[[noreturn]] void lock_not_had(Session& s, FileError code) {
  const std::string lock_file = (s.dir / PoolLock::kFileName).string();
  if (s.lock.error() == EWOULDBLOCK) {
    std::fprintf(stderr, "qpool: the pool lock %s was not had: another node held it for %llu s\n",
                 lock_file.c_str(), static_cast<unsigned long long>(kPoolLockPatienceMs / 1000));
  } else {
    std::fprintf(stderr, "qpool: the pool lock %s was not had: %s\n", lock_file.c_str(),
                 std::strerror(s.lock.error()));
  }
  detail::file_error(s, code);
}

}  // namespace

void lock_pool(Session& s, FileError code) {
  if (s.lock.held()) return;
  door::Door& door = s.door;
  pc::Pc& pc = door.pc();
  const std::uint64_t start = pc.clock().now_ms();
  bool busy_shown = false;
  unsigned retry_ms = kPoolLockFirstRetryMs;
  const bool held = s.lock.acquire(s.dir, [&] {
    if (!busy_shown && pc.clock().now_ms() - start >= kBusyAfterMs) {
      detail::show_on_prompt_row(door, kBusyText);
      busy_shown = true;
    }
    pc.delay_ms(retry_ms);
    retry_ms = std::min(retry_ms * 2, kPoolLockLastRetryMs);
    detail::end_if_call_ended(s);
    return pc.clock().now_ms() - start < kPoolLockPatienceMs;
  });
  if (busy_shown) detail::show_on_prompt_row(door, "");
  if (!held) lock_not_had(s, code);
  disk::remove_leftover_temp_files(s.dir);
}

void unlock_pool(Session& s) { s.lock.release(); }

namespace detail {

void end_if_call_ended(Session& s) {
  if (!s.door.call_ended()) return;
  unlock_pool(s);
  end_program(1);
}

void file_error(Session& s, FileError code) {
  unlock_pool(s);
  REPORT_FILE_ERROR(s.door, code, s.dir);
}

void show_on_prompt_row(door::Door& door, std::string_view text) {
  if (door.state().ansi_enabled != 0) {
    door.door_clear_line(kPromptRow);
  } else {
    door.door_newline();
  }
  if (!text.empty()) door.door_puts(text);
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() && (lines[i].empty() || lines[i].back() != '\n')) text += '\n';
  }
  return text;
}

namespace {

bool has_blank_line(std::string_view raw) {
  return raw.starts_with("\n") || raw.starts_with("\r\n") ||
         raw.find("\n\n") != std::string_view::npos || raw.find("\n\r\n") != std::string_view::npos;
}

// The file's lines with `line` put in just before the first blank line (or at the end).
bool insert_line(const std::filesystem::path& target, const std::string& line, bool stop_at_blank) {
  auto lines = pool_io::read_all_lines(target);
  if (!lines) return false;
  auto at = lines->begin();
  while (at != lines->end() && !(stop_at_blank && is_blank_line(*at))) ++at;
  lines->insert(at, line);
  return disk::replace_file(target, disk::to_dos_text(join_lines(*lines))) == disk::Replaced::OK;
}

}  // namespace

bool takes_line_at_end(std::string_view bytes, bool stop_at_blank) {
  if (!bytes.empty() && bytes.back() != '\n') return false;
  return !stop_at_blank || (bytes.find('\x1a') == std::string_view::npos && !has_blank_line(bytes));
}

bool append_visible_line(const std::filesystem::path& target, std::string line, bool stop_at_blank,
                         bool sync) {
  std::error_code ec;
  // A link is never written through, nor replaced by a file of the door's own.
  if (std::filesystem::is_symlink(target, ec)) return false;
  if (line.empty() || line.back() != '\n') line += '\n';
  if (stop_at_blank) {
    const auto bytes = disk::read_bytes(target);
    if (!bytes && std::filesystem::exists(target, ec)) return false;
    if (bytes && !takes_line_at_end(*bytes, stop_at_blank)) {
      return insert_line(target, line, stop_at_blank);
    }
  }
  // A file that ends with a line end takes the line at its end without being read whole.
  switch (disk::append_after_line_end(target, disk::to_dos_text(line), sync)) {
    case disk::Appended::OK:
      return true;
    case disk::Appended::FAILED:
      return false;
    case disk::Appended::NEEDS_REWRITE:
      break;
  }
  return insert_line(target, line, stop_at_blank);
}

}  // namespace detail
}  // namespace qpool
