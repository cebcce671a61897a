#include "host/host_machine.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "host/headless_console.hpp"
#include "host/terminal_console.hpp"

namespace qpool::host {

namespace {

// True when `fd` is the terminal that `tty_fd` (opened on /dev/tty) stands for. The inode of
// /dev/tty is /dev/tty itself; the kernel tells the device behind it.
bool same_terminal(int fd, int tty_fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned int number = 0;
  if (ioctl(tty_fd, TIOCGDEV, &number) != 0) return tcgetsid(fd) == getsid(0);
  const dev_t device = makedev((number >> 8) & 0xFFF, (number & 0xFF) | ((number >> 12) & 0xFFF00));
  return st.st_rdev == device;
}

// The sysop's terminal, open, or -1 when there is none we may draw on. The door's controlling
// terminal is the sysop's unless it carries the caller: a BBS that hands the caller over on
// standard input and output (the FOSSIL option) may have made that same terminal the door's
// controlling one, and drawing the local screen there would show it to the caller and take the
// caller's keys. Without that option standard input and output are not the caller's line, so
// the terminal is the sysop's whatever they are.
int open_sysop_terminal(bool fossil_line) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool callers_line =
      fossil_line && (same_terminal(STDIN_FILENO, fd) || same_terminal(STDOUT_FILENO, fd));
  if (callers_line) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::unique_ptr<pc::SysopConsole> make_console(HostClock& clock, bool fossil_line) {
  const int fd = open_sysop_terminal(fossil_line);
  if (fd < 0) return std::make_unique<HeadlessConsole>();
  try {
    return std::make_unique<TerminalConsole>(clock, fd);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpool: %s; going on without the local screen\n", error.what());
    return std::make_unique<HeadlessConsole>();
  }
}

}  // namespace

HostMachine::HostMachine(const ConsoleMaker& make_console)
    : console_(make_console(clock_)), pc_(clock_, *console_) {}

HostMachine::~HostMachine() { finish(); }

void HostMachine::finish() {
  pc_.render();
  console_->restore();
}

std::unique_ptr<HostMachine> make_host_machine(bool fossil_line) {
  return std::make_unique<HostMachine>(
      [fossil_line](HostClock& clock) { return make_console(clock, fossil_line); });
}

}  // namespace qpool::host
