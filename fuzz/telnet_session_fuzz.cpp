// Any bytes through the telnet layer both ways, in chunks of any size. From the peer: the door
// never gets more bytes than the peer sent, its answers are whole three-byte negotiations and
// never more bytes than the peer sent, and the chunks' sizes change nothing unless the peer
// marked its bytes compressed. To the peer: the line is the door's bytes with every 0FFh doubled,
// and a peer's own telnet reading that line gets the door's bytes back, Enter (CR NUL, CR LF)
// as one CR.
//
// The input is chunks: a byte whose low six bits are the chunk's length, then the chunk's bytes.
// Each chunk is both what the peer sends and what the door sends next.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "host/telnet_session.hpp"
#include "telnet_checks.hpp"

namespace {

using qpool::fuzz::check;
using qpool::fuzz::check_answers;
using qpool::fuzz::marks_compression;
using qpool::host::TelnetSession;
using Bytes = std::vector<std::uint8_t>;

struct FromPeer {
  Bytes door;
  Bytes answers;
};

FromPeer from_peer(const std::vector<Bytes>& chunks) {
  TelnetSession session;
  FromPeer result;
  for (const Bytes& chunk : chunks) session.receive(chunk, result.door, result.answers);
  return result;
}

// The door's bytes as a telnet peer reads them: the NUL or LF after a CR is Enter's tail.
Bytes as_read(const Bytes& sent) {
  Bytes read;
  bool after_cr = false;
  for (std::uint8_t byte : sent) {
    if (!(after_cr && (byte == 0x00 || byte == '\n'))) read.push_back(byte);
    after_cr = byte == '\r';
  }
  return read;
}

void check_to_peer(const std::vector<Bytes>& chunks, const Bytes& all) {
  TelnetSession door;
  Bytes line;
  for (const Bytes& chunk : chunks) door.send(chunk, line);
  check(line.size() ==
        all.size() + static_cast<std::size_t>(std::count(all.begin(), all.end(), 0xFF)));
  TelnetSession peer;
  Bytes read;
  Bytes answers;
  peer.receive(line, read, answers);
  check(answers.empty());
  check(read == as_read(all));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Bytes> chunks;
  Bytes all;
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = data[at++] & 0x3F;
    const std::size_t end = std::min(at + length, size);
    chunks.emplace_back(data + at, data + end);
    all.insert(all.end(), data + at, data + end);
    at = end;
  }
  const FromPeer cut = from_peer(chunks);
  check(cut.door.size() <= all.size());
  check(cut.answers.size() <= all.size());
  check_answers(cut.answers);
  if (!marks_compression(all)) {
    const FromPeer whole = from_peer({all});
    check(cut.door == whole.door);
    check(cut.answers == whole.answers);
  }
  check_to_peer(chunks, all);
  return 0;
}
