#pragma once
// One program run in a terminal window of tmux, as a sysop runs a door in a terminal multiplexer:
// a tmux server of the test's own (its own socket, no configuration file) with one 80x25 window.
// The test presses keys by tmux's names for them ("M-h", "F8"), reads the window's rows with
// `capture-pane`, and reads everything the program wrote from the window's log. The window stays
// after the program ends, whose exit code is then written to a file. The server, and with it the
// program, is ended when the session object goes.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.hpp"

namespace qpool::test {

class TmuxSession {
 public:
  // True when a tmux program is there to run.
  static bool available();

  // Runs `program` with `args` in `dir`.
  TmuxSession(const std::filesystem::path& dir, const std::filesystem::path& program,
              const std::vector<std::string>& args);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  void send_keys(const std::string& key) const;
  // The window's rows as text (1-based row `row`, trailing blanks removed).
  std::vector<std::string> rows() const;
  std::string row(int row) const;
  // Waits until the window shows `text` on one row; false when time ran out.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout) const;
  // Waits until the program has ended and gives its exit code; nothing when time ran out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) const;
  // Everything the program wrote to the window so far.
  std::string log() const;

 private:
  std::string run(const std::vector<std::string>& args) const;

  std::string socket_;
  TempDir files_;  // the exit code and the window's log
};

}  // namespace qpool::test
