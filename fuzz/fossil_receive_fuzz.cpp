// The caller's bytes through the FOSSIL driver's receive path into the door's keys, on the
// simulated machine, with the door's output, flow control (a far end that takes only a few bytes
// and then holds the rest for a while) and output purges mixed in by the input. Every byte the
// caller sent reaches the door once and in order (a NUL and the byte after it are one extended
// key, read as Enter, with any 0Eh bytes between them passed over), the driver's look ahead says a
// byte waits exactly while one does, everything the door sent reaches the line whole, and the call
// never ends by itself.
//
// The input is operations: a byte whose top three bits choose one and whose low five bits are
// its argument, some followed by bytes of their own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/call/door.hpp"
#include "fuzz_support.hpp"
#include "sim/sim_fossil.hpp"
#include "sim/sim_machine.hpp"

namespace {

using qpool::fuzz::check;

// The simulated time an input may take: the keyboard's idle warning comes at the second idle
// minute, and its bell would be output of the door's own.
constexpr std::uint64_t kMostMs = 100'000;

enum Op : std::uint8_t { TYPE, READ, SEND, PURGE, HOLD, WAIT, PEEK, READ_ALL };

// The keys the door makes of the caller's bytes.
std::vector<std::uint16_t> keys_of(std::string_view bytes) {
  std::vector<std::uint16_t> keys;
  bool after_nul = false;
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (after_nul) {
      if (byte == 0x0E) continue;
      after_nul = false;
      keys.push_back(0x0D);
    } else if (byte == 0) {
      after_nul = true;
    } else {
      keys.push_back(byte);
    }
  }
  return keys;
}

struct Call {
  Call() : fossil(machine.pc(), 0), door(machine.pc()) {
    door.call.game_reads_drop_file = 1;
    door.caller.com_port = 1;
    door.caller.connect_speed = "38400";
    door.caller.minutes_left = 1440;
    std::string path = "DOOR.SYS";
    check(door.door_open(path, "PORT:F:1") == qpool::door::DOOR_OK);
    fossil.line.keep_pieces = false;
    fossil.sent.clear();
  }

  // One key through the door; counts the caller's bytes it took.
  void read_key() {
    const std::uint16_t key = door.door_inkey();
    if (door.last_key_source != 2) return;
    ++bytes_read;
    check(key <= 0xFF);
    if (key != 0) keys.push_back(key);
  }

  qpool::sim::SimMachine machine;
  qpool::sim::SimFossil fossil;
  qpool::door::Door door;
  std::string typed;
  std::string output;
  std::size_t bytes_read = 0;
  std::vector<std::uint16_t> keys;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Call call;
  qpool::sim::SimClock& clock = call.machine.clock();
  const std::uint64_t start = clock.now_ms();
  for (std::size_t at = 0; at < size && clock.now_ms() < start + kMostMs;) {
    const auto op = static_cast<Op>(data[at] >> 5);
    const std::size_t arg = data[at++] & 0x1F;
    switch (op) {
      case TYPE: {
        const std::size_t end = std::min(at + arg + 1, size);
        const std::string_view bytes(reinterpret_cast<const char*>(data + at), end - at);
        call.fossil.type(bytes);
        call.typed += bytes;
        at = end;
        break;
      }
      case READ:
        for (std::size_t i = 0; i <= arg; ++i) call.read_key();
        break;
      case SEND: {
        const std::string text(arg + 1, static_cast<char>('A' + arg));
        call.door.door_puts(text);
        call.output += text;
        break;
      }
      case PURGE:
        call.door.comm().comm_drop_queued_output();
        break;
      case HOLD:  // the far end takes `arg` more bytes, then nothing for a while
        call.fossil.line.room = arg;
        clock.at(clock.now_ms() + 100 * (arg + 1), [&call] { call.fossil.line.room = SIZE_MAX; });
        break;
      case WAIT:
        call.machine.pc().delay_ms(static_cast<unsigned>(arg * 25));
        break;
      case PEEK:
        check((call.door.comm().comm_rx_count() != 0) == (call.bytes_read < call.typed.size()));
        break;
      case READ_ALL:
        while (call.bytes_read < call.typed.size()) call.read_key();
        break;
    }
    check(call.bytes_read <= call.typed.size());
    check(!call.door.call_ended());
  }
  call.fossil.line.room = SIZE_MAX;
  while (call.door.comm().comm_rx_count() != 0) call.read_key();
  check(call.bytes_read == call.typed.size());
  check(call.keys == keys_of(call.typed));
  check(call.fossil.sent == call.output);
  call.door.door_close();
  return 0;
}
