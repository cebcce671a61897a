// Feeds any bytes to the sysop's key decoder, as a terminal would send them over time, with key
// strings of any shape from the terminal's own entry. Every key it gives must be one the PC
// keyboard gives, and once the escape delay has run out nothing may be held back.
//
// The input: a byte whose low two bits count the terminal's key strings; each string as a length
// byte (low four bits), a key byte (an index into the BIOS table) and its bytes. Then chunks: a
// byte whose low five bits are the chunk's length and whose top three bits are the time before it
// in tens of milliseconds, and the chunk's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/key_decoder.hpp"
#include "pc/bios_keys.hpp"

namespace {

namespace bios = qpool::pc::bios_keys;
using qpool::host::KeyDecoder;

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  bool done() const { return at >= size; }
  std::uint8_t next() { return done() ? 0 : data[at++]; }
};

std::vector<KeyDecoder::KeyString> terminal_keys(Input& in) {
  std::vector<KeyDecoder::KeyString> keys;
  for (int n = in.next() & 3; n > 0 && !in.done(); --n) {
    const int length = in.next() & 0x0F;
    const std::uint16_t key = bios::kNamedKeys[in.next() % bios::kNamedKeys.size()];
    std::string bytes;
    for (int i = 0; i < length && !in.done(); ++i) bytes += static_cast<char>(in.next());
    keys.push_back({bytes, key});
  }
  return keys;
}

void check(const std::vector<std::uint16_t>& keys) {
  for (std::uint16_t key : keys) {
    if (!bios::is_bios_key(key)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const std::vector<KeyDecoder::KeyString> strings = terminal_keys(in);
  KeyDecoder decoder(strings);
  std::uint64_t now = 0;
  std::vector<std::uint16_t> keys;
  while (!in.done()) {
    const std::uint8_t chunk = in.next();
    now += (chunk >> 5) * 10u;
    decoder.expire(now, keys);
    for (int i = chunk & 0x1F; i > 0 && !in.done(); --i) decoder.feed(in.next(), now, keys);
    check(keys);
    keys.clear();
  }
  decoder.expire(now + KeyDecoder::kEscapeDelayMs, keys);
  check(keys);
  if (decoder.holding()) std::abort();
  return 0;
}
