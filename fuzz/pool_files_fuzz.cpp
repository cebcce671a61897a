// Feeds any bytes to the readers of the pool's files as POOL.CFG, a schedule, two player files,
// WIN.FIL and TOP_PICK.FIL (the input's parts, split at "@@"), then runs a caller's run and a
// results update over them. Nothing may crash, and nothing may be written but the pool's own
// files in the pool's directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "door/call/door.hpp"
#include "pool/pool_files.hpp"
#include "pool/program_end.hpp"
#include "sim/sim_machine.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qpool;

std::vector<std::string> parts_of(std::string_view input) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; parts.size() < 6;) {
    const std::size_t end = input.find("@@", at);
    parts.emplace_back(input.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  parts.resize(6);
  return parts;
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch root holding only the pool's directory, on a memory file system where there is one.
fs::path scratch_root() {
  static const fs::path base =
      fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "qpool-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

void run(const std::function<void()>& routine) {
  try {
    routine();
  } catch (const ProgramEnd&) {
  }
}

// The files the door may leave in a pool's directory.
bool is_pool_file(const std::string& name) {
  static const std::regex pool_file(
      "pool\\.cfg|POOL\\.CFG|pool\\.tmp|-?[0-9]+\\.DAT|[0-9]+\\.usr|1\\.USR|hold\\.fil|win\\.fil|"
      "win\\.tmp|top_pick\\.fil|top_pick\\.tmp|error\\.fil|qpool\\.lck");
  return std::regex_match(name, pool_file);
}

void caller_run_and_update(Session& s, const std::string& schedule) {
  run([&] { READ_POOL_CFG(s); });
  write(s.dir / (std::to_string(s.config.current_period) + ".DAT"), schedule);
  run([&] { TEAMLOAD(s); });
  run([&] { IS_PLAYER_NEW(s); });
  run([&] { GET_PICK(s); });
  run([&] { GET_WIN(s); });
  s.player.pick_line = std::to_string(s.config.current_period) + "-" +
                       std::string(static_cast<std::size_t>(s.schedule.game_count), 'T') + "\n";
  s.player.has_picks = 'Y';
  run([&] { SAVEPICKS(s); });
  s.result_line = s.player.pick_line;
  run([&] { BEST_SCORE(s); });
  s.config.current_period = static_cast<std::int16_t>(s.config.current_period + 1);
  run([&] { SAVE_CONFIG(s); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = parts_of({reinterpret_cast<const char*>(data), size});
  const fs::path root = scratch_root();
  const fs::path dir = root / "pool";
  fs::create_directory(dir);
  write(dir / "POOL.CFG", parts[0]);
  write(dir / "1.DAT", parts[1]);
  write(dir / "0.usr", parts[2]);
  write(dir / "1.USR", parts[3]);
  write(dir / "win.fil", parts[4]);
  write(dir / "top_pick.fil", parts[5]);
  {
    sim::SimMachine machine;
    door::Door door(machine.pc());
    door.caller.user_name = parts[2].substr(0, parts[2].find('\n'));
    Session s(door, dir);
    caller_run_and_update(s, parts[1]);
  }
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path() != dir) std::abort();  // written outside the pool's directory
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!is_pool_file(entry.path().filename().string())) std::abort();
  }
  fs::remove_all(root);
  return 0;
}
