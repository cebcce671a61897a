// The door's output through the host's real lines, on the host's clock: 1 MB of screen text, with
// the local echo on as in a call, through the FOSSIL driver and through our own UART driver, each
// to a reader at the other end of a socket pair; beside them, one plain write() of the same bytes
// to the same kind of socket. Each iteration ends when the reader has every byte.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "door/call/door.hpp"
#include "host/buffered_wire.hpp"
#include "host/headless_console.hpp"
#include "host/host_clock.hpp"
#include "host/line_wire.hpp"
#include "pc/fossil_driver.hpp"
#include "pc/pc.hpp"
#include "pc/uart16550.hpp"

namespace qpool {
namespace {

constexpr std::size_t kMegabyte = 1 << 20;

// Lines of text and box drawing with colour changes, as the door's screens are made of.
const std::string kScreenLine = std::string("\x1b[1;33m") + "\xB3" + std::string(60, '\xC4') +
                                "\x1b[0;37m" + " Week 12 " + "\xB3\r\n";

// The far end of a socket pair, read by its own thread as fast as bytes come.
class SocketReader {
 public:
  SocketReader() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    door_end_ = pair[0];
    reader_end_ = pair[1];
    thread_ = std::thread([this] { read_all(); });
  }
  ~SocketReader() {
    ::shutdown(door_end_, SHUT_RDWR);
    thread_.join();
    ::close(door_end_);
    ::close(reader_end_);
  }
  int door_end() const { return door_end_; }
  // Waits until `total` bytes have been read since the start.
  void wait_for(std::uint64_t total) const {
    while (!has(total)) std::this_thread::yield();
  }
  bool has(std::uint64_t total) const { return received_.load(std::memory_order_acquire) >= total; }

 private:
  void read_all() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(reader_end_, buffer, sizeof buffer);
      if (n <= 0) return;
      received_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_release);
    }
  }

  int door_end_ = -1;
  int reader_end_ = -1;
  std::atomic<std::uint64_t> received_{0};
  std::thread thread_;
};

// The host's machine with no sysop's screen, a UART at COM1 whose wire is `wire` (when there
// is one), and a door on it with the flags of a remote call whose output is echoed on the local
// screen. The wire and the UART come before the PC, which reaches them until it goes.
struct HostDoor {
  using WireMaker = std::function<std::unique_ptr<pc::Wire>(host::HostClock&)>;
  explicit HostDoor(const WireMaker& com1_wire = {}) {
    if (com1_wire) {
      wire = com1_wire(clock);
      uart = std::make_unique<pc::Uart16550>(*wire);
      pc::attach_uart(pc, *uart, 0x3F8, 4);
    }
    door::DoorState& st = door.state();
    st.local_mode = 0;
    st.local_display_on = 1;
    st.ansi_enabled = 1;
    st.color_enabled = 1;
  }

  host::HostClock clock;
  host::HeadlessConsole console;
  std::unique_ptr<pc::Wire> wire;
  std::unique_ptr<pc::Uart16550> uart;
  pc::Pc pc{clock, console};
  door::Door door{pc};
};

// Sends 1 MB of screen lines; returns the bytes sent.
std::uint64_t send_megabyte(door::Door& door) {
  std::uint64_t sent = 0;
  while (sent < kMegabyte) {
    door.door_puts(kScreenLine);
    sent += kScreenLine.size();
  }
  return sent;
}

void BM_PlainWrite(benchmark::State& state) {
  SocketReader reader;
  std::string bytes;
  while (bytes.size() < kMegabyte) bytes += kScreenLine;
  std::uint64_t total = 0;
  for (auto _ : state) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(reader.door_end(), bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("write failed");
      done += static_cast<std::size_t>(n);
    }
    total += bytes.size();
    reader.wait_for(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FossilLineOutput(benchmark::State& state) {
  SocketReader reader;
  HostDoor host;
  host::BufferedWire wire(
      host.clock, std::make_unique<host::StreamWire>(reader.door_end(), reader.door_end(), false));
  pc::FossilDriver fossil(host.pc, wire, 0);
  door::DoorState& st = host.door.state();
  st.fossil_mode = 1;
  st.fossil_port = 0;
  st.port_open = 1;
  host.door.comm().comm_open(0);
  std::uint64_t total = 0;
  for (auto _ : state) {
    total += send_megabyte(host.door);
    host.door.comm().comm_drain();
    wire.flush();
    reader.wait_for(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  host.door.comm().comm_close();
}
BENCHMARK(BM_FossilLineOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// The UART's wire as the host gives it for a socket: buffered, on the reader's socket.
HostDoor::WireMaker buffered_wire_to(const SocketReader& reader) {
  return [&reader](host::HostClock& clock) {
    return std::make_unique<host::BufferedWire>(
        clock, std::make_unique<host::StreamWire>(reader.door_end(), reader.door_end(), false));
  };
}

void BM_UartLineOutput(benchmark::State& state) {
  SocketReader reader;
  HostDoor host(buffered_wire_to(reader));
  host.door.comm().comm_open(1);
  std::uint64_t total = 0;
  for (auto _ : state) {
    total += send_megabyte(host.door);
    // The rest leaves as it does after a screen: while the door waits for the caller's key.
    while (!reader.has(total)) host.pc.wait_for_event(1);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
  host.door.comm().comm_close();
}
BENCHMARK(BM_UartLineOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

// One register written and one read, as the driver's transmitter does for every byte it sends:
// what a port access costs while the program computes.
void BM_UartPortAccess(benchmark::State& state) {
  SocketReader reader;
  HostDoor host(buffered_wire_to(reader));
  host.door.comm().comm_open(1);
  const std::uint16_t base = host.door.state().uart_base;
  for (auto _ : state) {
    host.pc.outp(static_cast<std::uint16_t>(base + pc::Uart16550::kModemControl), 0x0B);
    benchmark::DoNotOptimize(
        host.pc.inp(static_cast<std::uint16_t>(base + pc::Uart16550::kModemStatus)));
  }
  state.SetItemsProcessed(2 * static_cast<std::int64_t>(state.iterations()));
  host.door.comm().comm_close();
}
BENCHMARK(BM_UartPortAccess);

}  // namespace
}  // namespace qpool
