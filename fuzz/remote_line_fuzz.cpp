// Any bytes from the caller through our UART driver's receive handler and door_get_remote_key,
// on the simulated machine: floods, NULs with and without scan codes, XOFF/XON and Ctrl-K storms,
// 0FFh. The receive ring never holds more than its 128 bytes; on a line that honours RTS, never
// more than 96 and the UART's FIFO that was on its way when RTS dropped. The transmit ring never
// holds more than 2047, no remote byte reaches the sysop's keys, and the call closes.
//
// The first byte chooses the chip (bit 0: a 16450), whether the line honours RTS (bit 1),
// whether the door sends between reads (bit 2), the chunk size (bits 3-5) and the reads per
// chunk (bits 6-7). The second byte repeats the stream 2^(its low nibble) times, up to 1 MB, so
// that a short input floods the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/call/door.hpp"
#include "pc/uart16550.hpp"
#include "sim/sim_machine.hpp"

namespace {

constexpr std::size_t kMostBytes = 1 << 20;
// The simulated time an input may take, inside the simulated machine's idle limit (set below): a
// flood read a few bytes a wait can take hours of it.
constexpr std::uint64_t kMostMs = 3'600'000;
// Door output per input stays below the transmit ring, so no send waits on a held line.
constexpr std::size_t kMostSent = 1500;

void check(bool holds) {
  if (!holds) std::abort();
}

struct Options {
  bool is_16450;
  bool honours_rts;
  bool door_sends;
  std::size_t chunk;
  int reads;
  unsigned repeats;
};

Options options_of(std::uint8_t flags, std::uint8_t repeat) {
  return {.is_16450 = (flags & 1) != 0,
          .honours_rts = (flags & 2) != 0,
          .door_sends = (flags & 4) != 0,
          .chunk = std::size_t{1} << ((flags >> 3) & 7),
          .reads = 1 << ((flags >> 6) & 3),
          .repeats = 1u << (repeat & 0x0F)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Options o = options_of(data[0], data[1]);
  const std::string_view once(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string stream;
  for (unsigned i = 0; i < o.repeats && stream.size() + once.size() <= kMostBytes; ++i) {
    stream += once;
  }

  qpool::sim::SimMachine machine;
  machine.clock().set_idle_limit_ms(2 * kMostMs);
  using qpool::pc::Uart16550;
  qpool::sim::SimLine& line = machine.attach_line(
      1, {.chip = o.is_16450 ? Uart16550::Chip::k16450 : Uart16550::Chip::k16550A});
  line.honours_rts = o.honours_rts;
  qpool::door::Door door(machine.pc());
  door.set_sysop_key([](std::uint16_t) -> bool { std::abort(); });
  qpool::door::DoorState& st = door.state();
  st.local_mode = 0;
  st.local_display_on = 1;
  st.ansi_enabled = 1;
  door.comm().comm_open(1);
  check(st.port_open == 1);

  using qpool::door::UartDriver;
  const UartDriver& uart = door.comm().uart();
  const std::size_t most_received =
      o.honours_rts ? UartDriver::kRxStop + Uart16550::kFifoSize : UartDriver::kRxRingSize;
  std::size_t sent = 0;
  const std::uint64_t start = machine.clock().now_ms();
  for (std::size_t at = 0; at < stream.size() && machine.clock().now_ms() < start + kMostMs;
       at += o.chunk) {
    line.type(std::string_view(stream).substr(at, o.chunk));
    machine.pc().delay_ms(1);
    for (int i = 0; i < o.reads; ++i) {
      const std::uint16_t key = door.door_inkey();
      check(key <= 0xFF);
      check(uart.rx_ring().count <= most_received);
    }
    if (o.door_sends && sent < kMostSent) {
      door.door_puts("ok ");
      sent += 3;
    }
    check(uart.tx_ring().count <= UartDriver::kTxCapacity);
  }
  while (door.comm().comm_rx_count() != 0) door.door_get_remote_key();
  check(st.call_ended == 0);
  door.door_close();
  check(st.port_open == 0);
  return 0;
}
