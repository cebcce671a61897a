#include "game/entry.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "door/sysop/sysop_keys.hpp"
#include "game/game_settings.hpp"
#include "game/load_pool.hpp"
#include "game/menu.hpp"
#include "game/screens.hpp"
#include "pool/data/run_lock.hpp"
#include "pool/program_end.hpp"

namespace qpool {

namespace {

void write_door_settings(Game& game) {
  door::Door& door = game.door();
  door.call.offhook_on_carrier_loss = 1;
  door.state().local_beep_off = 1;
  door.call.exit_color = 10;
  door.door_set_keyboard_timeout(2, 6);
  game.door_is_open = 0;
}

void open_door(Game& game) {
  door::Door& door = game.door();
  std::string path = game.settings.drop_file_path;
  if (const door::DoorOpenResult result = door.door_open(path, game.command_line.port_word());
      result != door::DOOR_OK) {
    // The caller sees nothing. The sysop's console says why: on a terminal it stays readable
    // after the door has gone, and a door without one copies it to standard error.
    door.dos_write("Cannot open the door with drop file " + game.settings.drop_file_path +
                   " (result " + std::to_string(result) + ") - Program Aborting\r\n");
    end_program(1);
  }
  game.door_is_open = 1;  // from here CLOSE_AT_EXIT closes the door on the way out
}

// The start-up order; each step runs once the one before it has finished.
void start(Game& game) {
  write_door_settings(game);
  const std::int16_t mode = READ_GAME_CFG(game);
  // A BBS that writes each node's drop file to a folder of its own names it on the command line.
  if (const auto& path = game.command_line.options.drop_file) game.settings.drop_file_path = *path;
  game.session.game_title = game.settings.game_title;
  game.session.bbs_name = game.settings.bbs_name;
  game.door().call.use_real_name = game.command_line.options.real_name ? 1 : 0;
  if (mode == 2) {
    READ_DOOR_SYS(game);
    game.door().call.game_reads_drop_file = 1;
  } else {
    game.door().call.game_reads_drop_file = 0;
  }
  open_door(game);
  end_if_call_ended(game.door());
  game.door().door_set_ansi(1);
  SHOW_TITLE(game.session);
  LOAD_POOL(game.session);
  SHOW_VERSION(game.session);
  ENTER_MAIN_MENU(game.session);
  end_program(1);  // the main menu never comes back; should it, the run has gone wrong
}

// A new season holds the run lock alone for the milliseconds its moves take; a call that starts
// meanwhile waits for them rather than read a folder whose files are on their way elsewhere. A
// hold this long belongs to a tool that was stopped halfway: the call ends before it reads a file,
// since the season may be moved away under it once the tool goes on.
constexpr std::uint64_t kRunLockPatienceMs = 5'000;
constexpr unsigned kRunLockRetryMs = 20;

void tell_run_lock_not_had(const std::filesystem::path& dir, int error) {
  const std::string path = RunLock::path_in(dir).string();
  if (error == EWOULDBLOCK) {
    std::fprintf(stderr,
                 "qpool: the run lock %s was held alone by another program (qpoolctl "
                 "new-season) for %llu s; the call ends\n",
                 path.c_str(), static_cast<unsigned long long>(kRunLockPatienceMs / 1000));
  } else {
    std::fprintf(stderr,
                 "qpool: the run lock %s cannot be had (%s); the call plays, unseen by qpoolctl "
                 "new-season\n",
                 path.c_str(), std::strerror(error));
  }
}

// Every call holds the pool's run lock, shared with the other calls, from before the first file
// of the pool is read to the end of the run, so that qpoolctl new-season, which takes it alone,
// never moves a file a call is using. False when a tool keeps the folder to itself; a lock that
// cannot be had at all (a folder where the run file cannot be made) lets the call play.
bool hold_run_lock(Game& game, RunLock& lock) {
  pc::Pc& pc = game.door().pc();
  const std::uint64_t start = pc.clock().now_ms();
  while (!lock.share(game.session.dir)) {
    if (lock.error() != EWOULDBLOCK || pc.clock().now_ms() - start >= kRunLockPatienceMs) {
      tell_run_lock_not_had(game.session.dir, lock.error());
      return lock.error() != EWOULDBLOCK;
    }
    pc.delay_ms(kRunLockRetryMs);
  }
  return true;
}

}  // namespace

void CLOSE_AT_EXIT(Game& game) {
  if (game.door_is_open == 1 && game.door_closed == 0) {
    game.door().door_close();
    game.door_closed = 1;
  }
}

namespace {

// Runs one stage of the run and gives its exit code: the code the program was ended with, 1 for
// an error (reported on the way), or `code` when the stage just returns.
template <typename Stage>
int run_stage(Stage stage, int code) {
  try {
    stage();
  } catch (const ProgramEnd& end) {
    return end.code;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpool: %s\n", error.what());
    return 1;
  }
  return code;
}

}  // namespace

int run_program(Game& game) {
  RunLock run_lock;  // let go when the run is over, the door closed
  if (!hold_run_lock(game, run_lock)) return 1;
  door::SysopKeys sysop_keys(game.door());
  sysop_keys.attach();
  // Should the main menu ever come back, the program ends with code 1.
  const int code = run_stage([&] { start(game); }, 1);
  // An error while closing must not escape to the runtime (the sysop's terminal would be left
  // as the door set it), nor may the run then count as a success.
  return run_stage([&] { CLOSE_AT_EXIT(game); }, code) == code ? code : 1;
}

int qpool_main(pc::Pc& pc, const door::CommandLine& command_line) {
  door::Door door(pc);
  Game game(door, command_line);
  return run_program(game);
}

}  // namespace qpool
